// The processes this test (or another process) started and has not reaped yet, as /proc lists
// them.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

struct ProcChild {
    pid_t pid;
    char state;        // 'Z' for a zombie
    std::string name;  // the command, as the kernel keeps it
};

// A process that ends while the list is read is left out.
std::vector<ProcChild> ProcChildren(pid_t parent = getpid());
// Other processes whose environment holds `entry` ("NAME=value"): not this one, nor its
// children (which the test ends itself); what the test started goes there, as do the daemons
// those started, which may belong to no one by now.
std::vector<pid_t> ProcWithEnvironment(const std::string& entry);
// Whether a process has ended: gone, or a zombie left for its parent.
bool ProcEnded(pid_t pid);

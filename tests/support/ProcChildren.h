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
// Whether a process has ended: gone, or a zombie left for its parent.
bool ProcEnded(pid_t pid);

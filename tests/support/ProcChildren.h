// The processes this test started and has not reaped yet, as /proc lists them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcChild {
    pid_t pid;
    char state;        // 'Z' for a zombie
    std::string name;  // the command, as the kernel keeps it
};

// A process that ends while the list is read is left out.
std::vector<ProcChild> ProcChildren();

// Starting a helper program for a test: quiet, holding none of the test's descriptors.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct QuietOptions {
    std::vector<int> keep;  // descriptors the program inherits besides 0-2
    bool ownGroup = false;  // a process group of its own, so that it stops with what it starts
};

// Forks and execs argv[0] (found on PATH) with its output and errors sent to /dev/null; returns
// its pid (the child exits 127 when the program cannot run). Throws when fork fails.
pid_t StartQuietly(const std::vector<std::string>& argv, const QuietOptions& options = {});
// Runs argv as StartQuietly does and returns its exit status once it has ended (-1 when a
// signal ended it).
int RunQuietly(const std::vector<std::string>& argv);

// The recording stand-ins of tests/support/stand-ins first on PATH for a test's lifetime, and
// the calls they recorded.
#pragma once

#include <set>
#include <string>
#include <vector>

using Call = std::vector<std::string>;  // the program's name, then its arguments

class StandInsOnPath {
public:
    // Records into `record`, an existing folder.
    explicit StandInsOnPath(const std::string& record);
    ~StandInsOnPath();
    StandInsOnPath(const StandInsOnPath&) = delete;
    StandInsOnPath& operator=(const StandInsOnPath&) = delete;

private:
    std::string fOldPath;
};

// Every call the stand-ins recorded so far in `record`.
std::set<Call> Calls(const std::string& record);

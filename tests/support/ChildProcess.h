// Runs a piece of a test in a forked child, optionally as an unprivileged user (tests run as
// root, which would pass every permission check), and keeps what the child wrote on stderr.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace child {

// The user "nobody": no file of the test belongs to it unless the test hands it over.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

struct Result {
    // The child's exit status; -1 when it died of a signal.
    int status = -1;
    std::string errors;
};

// Forks, drops to `uid`/`gid` in the child when uid is not 0, runs f and exits with its value.
// The child writes nothing but its standard error back.
Result Run(const std::function<int()>& f, uid_t uid = kNobody, gid_t gid = kNoGroup);

// Gives `path` and everything below it to nobody (the test's home, so the child may work there).
void GiveToNobody(const std::string& path);

}  // namespace child

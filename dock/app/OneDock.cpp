// One dock per user and display (see OneDock.h).
#include "OneDock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

std::string onedock::Display()
{
    const char* display = getenv("DISPLAY");
    return display != nullptr ? display : "";
}

bool onedock::Claim()
{
    // ":0", ":0.0" and "unix:0" are one display for the lock; its screens share one dock.
    std::string name = Display();
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos) {
        const size_t dot = name.find('.', colon);
        if (dot != std::string::npos)
            name.erase(dot);
        if (name.compare(0, colon, "unix") == 0)
            name.erase(0, colon);
    }
    for (char& c : name)
        if (c == '/')
            c = '_';
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return true;
    const std::string path = std::string(runtime) + "/vovureru-display" + name + ".lock";
    // This process holds it already (an application made again, in a test).
    static std::string held;
    if (path == held)
        return true;
    // Never closed: the lock lasts as long as the process, and the kernel lets it go with it.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held = path;
        return true;
    }
    if (errno != EWOULDBLOCK)
        return true;
    close(fd);
    return false;
}

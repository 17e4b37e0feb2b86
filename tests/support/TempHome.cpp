// A private home for one test (see TempHome.h).
#include "TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

TempHome::TempHome()
{
    char pattern[] = "/tmp/vovureru-home-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("TempHome: mkdtemp failed");
    fPath = pattern;
    std::filesystem::create_directories(fPath + "/.config");
    std::filesystem::create_directories(fPath + "/.runtime");
    chmod((fPath + "/.runtime").c_str(), 0700);
    setenv("HOME", fPath.c_str(), 1);
    setenv("XDG_CONFIG_HOME", ConfigDir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (fPath + "/.runtime").c_str(), 1);
    // A session bus address where no bus listens: without one, libdbus (asked by Qt's
    // accessibility bridge) starts a session bus for each test's X server, and it outlives them.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + fPath + "/.runtime/no-bus").c_str(), 1);
}

TempHome::~TempHome()
{
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
}

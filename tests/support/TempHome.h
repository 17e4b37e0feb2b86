// A private home for one test: HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into a fresh
// temporary folder, removed again at the end, and DBUS_SESSION_BUS_ADDRESS at a session bus of its
// own, ended with it. Tests never touch the real home.
#pragma once

#include <string>
#include <sys/types.h>

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Path() const { return fPath; }
    // The settings folder of the platform's table of locations: $XDG_CONFIG_HOME.
    std::string ConfigDir() const { return fPath + "/.config"; }

private:
    std::string fPath;
    pid_t fBus = -1;
    std::string fAddress;  // the bus's, as its clients are given it
};

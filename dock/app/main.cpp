// The dock's entry point: answer --help or --version, else make the application, run its loop,
// end with status 0.
#include "OneDock.h"
#include "StandardStreams.h"
#include "VuvezApplication.h"

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "Usage: vovureru [--help | --version]\n"
    "A bar of shortcuts along the bottom of the screen.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Other arguments are ignored. The settings live in $XDG_CONFIG_HOME/Vovureru/sysinit\n"
    "(else ~/.config/Vovureru/sysinit). To start the dock with the session, copy\n"
    "/usr/share/applications/org.vovureru.Vovureru.desktop into ~/.config/autostart/.\n";

}  // namespace

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    // Any other argument is ignored: a session manager restarting the dock may add its own.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vovureru %s\n", VOVURERU_VERSION);
            return 0;
        }
    }
    VuvezApplication* app = new VuvezApplication;
    if (app->backWindow == nullptr) {
        fprintf(stderr, "vovureru: a dock is running on display %s already; this one ends\n",
                onedock::Display().c_str());
        delete app;
        return 0;
    }
    app->Run();
    delete app;
    return 0;
}

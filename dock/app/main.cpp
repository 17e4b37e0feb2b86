// The dock's entry point: answer --help or --version, else make the application, run its loop,
// end with status 0.
#include "OneDock.h"
#include "StandardStreams.h"
#include "VuvezApplication.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define VOVURERU_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOVURERU_LEAK_CHECK 1
#endif
#endif
#if defined(VOVURERU_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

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

[[noreturn]] void EndNow(int status)
{
#if defined(VOVURERU_LEAK_CHECK)
    // The leak check would have run among the exit handlers skipped here.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    std::_Exit(status);
}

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
        EndNow(0);
    }
    app->Run();
    delete app;
    // Everything is saved by now. Qt's D-Bus thread (its accessibility bridge's) can race its
    // own teardown among the static destructors and crash the process after the save, so the
    // dock ends without running them, once its streams are flushed.
    EndNow(0);
}

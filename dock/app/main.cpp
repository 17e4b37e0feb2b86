// The dock's entry point: make the application, run its loop, end with status 0.
#include "OneDock.h"
#include "VuvezApplication.h"

#include <cstdio>

int main()
{
    // Trace lines reach a pipe as they are written, not when the buffer fills.
    setvbuf(stdout, nullptr, _IOLBF, 0);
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

// The dock's entry point: make the application, run its loop, end with status 0.
#include "VuvezApplication.h"

#include <cstdio>

int main()
{
    // Trace lines reach a pipe as they are written, not when the buffer fills.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    VuvezApplication* app = new VuvezApplication;
    app->Run();
    delete app;
    return 0;
}

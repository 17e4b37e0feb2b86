// Runs the dock in the test process (see DockHarness.h).
#include "DockHarness.h"

#include <app/AppDefs.h>
#include <app/Looper.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <app/VuvezApplication.h>
#include <app/DockCodes.h>
#include <bar/BackWindow.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

DockHarness::DockHarness() = default;

DockHarness::~DockHarness() = default;

void DockHarness::Run(const std::function<void(VuvezApplication*)>& steps)
{
    const std::string outputPath = fHome.Path() + "/stdout.txt";
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int file = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDOUT_FILENO);
    close(file);

    VuvezApplication* app = new VuvezApplication;
    std::thread thread([&] {
        steps(app);
        app->rowLock.Lock();
        BMessenger bar(app->backWindow);
        app->rowLock.Unlock();
        bar.SendMessage(kMsgClosePressed);
    });
    app->Run();
    thread.join();
    delete app;

    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::ifstream in(outputPath);
    std::stringstream text;
    text << in.rdbuf();
    fOutput = text.str();
    // The test's own failure messages went to the same place: show them (and the traces).
    if (::testing::Test::HasFailure())
        fputs(fOutput.c_str(), stdout);
}

bool dock::Barrier(BLooper* looper)
{
    // A code nobody handles: the looper drops it, and the sender learns that it got that far.
    BMessage reply;
    return BMessenger(nullptr, looper).SendMessage(B_FOUR_CHAR('t', 'B', 'a', 'r'), &reply) == B_OK;
}

bool dock::Locked(BLooper* looper, const std::function<void()>& f)
{
    BMessenger messenger(nullptr, looper);
    if (!messenger.LockTarget())
        return false;
    f();
    looper->Unlock();
    return true;
}

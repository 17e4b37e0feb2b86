// Runs the dock in the test process (see DockHarness.h).
#include "DockHarness.h"

#include "DockFiles.h"

#include <app/AppDefs.h>
#include <app/Looper.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <dock/app/VuvezApplication.h>
#include <dock/app/DockCodes.h>
#include <dock/bar/BackWindow.h>
#include <dock/icons/VuvezWindow.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

// Runs the dock's application on the calling thread while a second thread performs the test's
// steps, with standard output sent to a file in the private home for that time. The helpers in the
// dock namespace are meant for the steps' thread: they reach the row through its lock and windows
// through messengers.
DockHarness::DockHarness() = default;

DockHarness::~DockHarness() = default;

void DockHarness::Run(const std::function<void(VuvezApplication*)>& steps)
{
    const std::string outputPath = fHome.Path() + "/stdout.txt";
    // Text printed before the run must leave the buffer now, or it would end up in the dock's
    // output.
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int file = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDOUT_FILENO);
    close(file);

    VuvezApplication* app = new VuvezApplication;
    std::thread thread([&] {
        steps(app);
        // The messenger is made under the row's lock, but the message is sent after its release.
        const BMessenger bar =
            app->row.WithLocked([app](RowState&) { return BMessenger(app->backWindow); });
        bar.SendMessage(kMsgClosePressed);
    });
    app->Run();
    // The steps use the application, so their thread must end before it is deleted.
    thread.join();
    delete app;

    // What is still buffered belongs to the file, so it is flushed before the old descriptor comes
    // back.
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

std::string DockTest::Image(const char* name, int width, int height, bool opaque)
{
    return dockfiles::MakeImage(dock.Home().Path() + "/" + name, width, height, opaque);
}

bool dock::Barrier(BLooper* looper)
{
    // A code nobody handles: the looper drops it, and the sender learns that it got that far.
    BMessage reply;
    // Asking for a reply makes the send wait, and a looper takes its messages in order, so the
    // answer comes after the earlier ones are handled.
    return BMessenger(nullptr, looper).SendMessage(B_FOUR_CHAR('t', 'B', 'a', 'r'), &reply) == B_OK;
}

bool dock::Locked(BLooper* looper, const std::function<void()>& f)
{
    BMessenger messenger(nullptr, looper);
    // Locking through the messenger fails when the looper has gone, where locking through the
    // pointer would touch freed memory.
    if (!messenger.LockTarget())
        return false;
    f();
    looper->Unlock();
    return true;
}

std::vector<VuvezWindow*> dock::Icons(VuvezApplication* app)
{
    return app->row.WithLocked([](RowState& row) {
        // Only the pointers are copied under the lock; a window may close afterwards, so use them
        // through Locked.
        std::vector<VuvezWindow*> windows;
        for (int32 i = 0; i < row.iconWindows.CountItems(); i++)
            windows.push_back(static_cast<VuvezWindow*>(row.iconWindows.ItemAt(i)));
        return windows;
    });
}

std::vector<BRect> dock::IconFrames(VuvezApplication* app)
{
    std::vector<BRect> frames;
    // A window that has gone is skipped: three icons with one closed give two frames, and later
    // indices shift.
    for (VuvezWindow* window : Icons(app))
        Locked(window, [&] { frames.push_back(window->Frame()); });
    return frames;
}

::testing::AssertionResult dock::SameFrame(BRect actual, BRect expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "frame (" << actual.left << ", " << actual.top << ", " << actual.right << ", "
        << actual.bottom << "), expected (" << expected.left << ", " << expected.top << ", "
        << expected.right << ", " << expected.bottom << ")";
}

// The application harness: app on the main thread, test steps on another, barriers between.
#include "AppHarness.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>
#include <server/EventLoop.h>

// Owns a BApplication and coordinates it with a worker thread that runs the test's steps. Run()
// blocks in the application's loop until the worker's quit request, or its fallback, ends it.
AppHarness::AppHarness()
{
    // Replaces any value already set, and must precede the creation of the application.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    fApp = new BApplication("application/x-vnd.Vovureru-test");
}

AppHarness::~AppHarness()
{
    delete fApp;
}

void AppHarness::Run(const std::function<void()>& steps)
{
    std::atomic<bool> running{true};
    std::thread worker([&] {
        steps();
        be_app_messenger.SendMessage(B_QUIT_REQUESTED);
        if (!WaitFor([&] { return !running.load(); }, std::chrono::seconds(10)))
            EventLoop::Quit();
    });
    fApp->Run();
    // Releases the worker from its ten-second wait, so the join below can finish.
    running = false;
    worker.join();
}

void AppHarness::OnMain(const std::function<void()>& function)
{
    EventLoop::RunAndWait(function);
}

bool AppHarness::Barrier(BWindow* window)
{
    BMessenger messenger(window);
    BMessage reply;
    // Asking for a reply makes the send wait until the window has worked through its earlier
    // messages.
    if (messenger.SendMessage(B_FOUR_CHAR('t', 'B', 'A', 'R'), &reply) != B_OK)
        return false;
    BPrivate::DisplayServer::Sync();
    return true;
}

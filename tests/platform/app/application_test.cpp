// BApplication on the main thread's event loop (on a private Xvfb): delivery before and during
// Run, and quitting with windows (loopers registered as windows the way BWindow registers) that agree or refuse.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <mutex>
#include <thread>
#include <vector>

#include <app/Application.h>
#include <app/Looper.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <kernel/OS.h>
#include <server/EventLoop.h>

#include "support/TempHome.h"
#include "support/XServer.h"

namespace {

constexpr const char* kSignature = "application/x-vnd.test-kits";

// The event loop runs on Qt's xcb platform, always: an X server of the test's own.
class Environment : public ::testing::Environment {
public:
    void SetUp() override { fServer = std::make_unique<XServer>(); }
    void TearDown() override { fServer.reset(); }

private:
    std::unique_ptr<XServer> fServer;
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// A looper that registers as one of the application's windows, as BWindow does.
class TestWindow : public BLooper {
public:
    TestWindow(std::atomic<int>* deleted, bool agree, std::atomic<int>* askedOnOwnThread = nullptr)
        : BLooper("test window"),
          fDeleted(deleted),
          fAskedOnOwnThread(askedOnOwnThread),
          agreeToQuit(agree)
    {
        RegisterAsWindow(reinterpret_cast<BWindow*>(this));
    }
    ~TestWindow() override { (*fDeleted)++; }

    bool QuitRequested() override
    {
        askedOnOwnThread = find_thread(nullptr) == Thread();
        if (askedOnOwnThread && fAskedOnOwnThread != nullptr)
            (*fAskedOnOwnThread)++;
        asked++;
        if (!agreeToQuit)
            PostMessage('refd');
        return agreeToQuit;
    }
    void MessageReceived(BMessage* message) override
    {
        // Sent after the refusal has been passed on, so it reaches the application after it.
        if (message->what == 'refd')
            be_app_messenger.SendMessage('next');
        else if (message->what == 'bye!')
            Quit();
    }

    std::atomic<int>* fDeleted;
    std::atomic<int>* fAskedOnOwnThread;
    std::atomic<bool> agreeToQuit;
    std::atomic<int> asked{0};
    std::atomic<bool> askedOnOwnThread{false};
};

class RecordingApp : public BApplication {
public:
    RecordingApp() : BApplication(kSignature) {}

    void MessageReceived(BMessage* message) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        whats.push_back(message->what);
        onMainThread.push_back(EventLoop::IsMainThread());
        locked.push_back(IsLocked());
        if (message->what == 'last')
            Quit();
        if (onMessage)
            onMessage(message);
    }
    void ReadyToRun() override
    {
        readyLocked = IsLocked();
        if (onReady)
            onReady();
    }

    std::mutex mutex;
    std::vector<uint32> whats;
    std::vector<bool> onMainThread;
    std::vector<bool> locked;
    bool readyLocked = false;
    std::function<void()> onReady;
    std::function<void(BMessage*)> onMessage;
};

}  // namespace

TEST(Application, MessagesPostedBeforeRunAreHandledOnTheMainThreadLocked)
{
    RecordingApp app;
    ASSERT_EQ(app.InitCheck(), B_OK);
    EXPECT_EQ(be_app, &app);
    EXPECT_STREQ(app.Signature(), kSignature);
    EXPECT_TRUE(be_app_messenger.IsValid());

    ASSERT_EQ(app.PostMessage('one1'), B_OK);
    std::thread([] { ASSERT_EQ(be_app_messenger.SendMessage('two2'), B_OK); }).join();
    ASSERT_EQ(BMessenger(kSignature).SendMessage('last'), B_OK);
    app.Run();

    EXPECT_TRUE(app.readyLocked);
    EXPECT_EQ(app.whats, (std::vector<uint32>{'one1', 'two2', 'last'}));
    EXPECT_EQ(app.onMainThread, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(app.locked, (std::vector<bool>{true, true, true}));
    // Its loop has ended: it can no longer be reached.
    EXPECT_EQ(be_app_messenger.SendMessage('late'), B_BAD_PORT_ID);
}

TEST(Application, QuitRequestedWithoutWindowsEndsRun)
{
    RecordingApp app;
    app.onReady = [&] { app.PostMessage(B_QUIT_REQUESTED); };
    app.Run();
    EXPECT_TRUE(app.whats.empty());
}

TEST(Application, EveryWindowAgreeingEndsRunOnceAllHaveGone)
{
    RecordingApp app;
    std::atomic<int> deleted{0};
    std::atomic<int> askedOnOwnThread{0};
    TestWindow* first = new TestWindow(&deleted, true, &askedOnOwnThread);
    TestWindow* second = new TestWindow(&deleted, true, &askedOnOwnThread);
    EXPECT_EQ(app.CountWindows(), 2);
    EXPECT_EQ(app.WindowAt(0), reinterpret_cast<BWindow*>(first));
    EXPECT_EQ(app.WindowAt(1), reinterpret_cast<BWindow*>(second));
    EXPECT_EQ(app.WindowAt(2), nullptr);
    first->Run();
    second->Run();
    app.onReady = [&] { app.PostMessage(B_QUIT_REQUESTED); };
    app.Run();
    EXPECT_EQ(askedOnOwnThread.load(), 2);
    EXPECT_EQ(deleted.load(), 2);
    EXPECT_EQ(app.CountWindows(), 0);
}

TEST(Application, AWindowSayingNoKeepsTheApplicationRunning)
{
    RecordingApp app;
    std::atomic<int> deleted{0};
    TestWindow* yes = new TestWindow(&deleted, true);
    TestWindow* no = new TestWindow(&deleted, false);
    yes->Run();
    no->Run();
    BMessenger toNo(no);
    std::atomic<int> noAsked{0};
    std::atomic<bool> noOnOwnThread{false};
    app.onReady = [&] { app.PostMessage(B_QUIT_REQUESTED); };
    app.onMessage = [&](BMessage* message) {
        if (message->what == 'next') {
            // The refusal has arrived. The refusing window now leaves on its own: that alone
            // must not end the application, the round having been called off.
            noAsked = no->asked.load();
            noOnOwnThread = no->askedOnOwnThread.load();
            toNo.SendMessage('bye!');
        } else if (message->what == 'gone') {
            be_app->PostMessage('chk2');
        } else if (message->what == 'chk2') {
            be_app->PostMessage('last');
        }
    };
    // 'gone' is sent once both windows have been deleted, from a thread of the test's own.
    std::thread watcher([&] {
        bigtime_t deadline = system_time() + 10000000;
        while (deleted.load() < 2 && system_time() < deadline)
            std::this_thread::yield();
        be_app_messenger.SendMessage('gone');
    });
    app.Run();
    watcher.join();

    EXPECT_EQ(noAsked.load(), 1);
    EXPECT_TRUE(noOnOwnThread);
    EXPECT_EQ(deleted.load(), 2);
    // Still running after both windows had gone: 'chk2' and 'last' were handled.
    EXPECT_EQ(app.whats, (std::vector<uint32>{'next', 'gone', 'chk2', 'last'}));
}

TEST(Application, WindowsThatNeverRanAreAskedOnTheMainThread)
{
    RecordingApp app;
    std::atomic<int> deleted{0};
    TestWindow* refuses = new TestWindow(&deleted, false);
    new TestWindow(&deleted, true);
    app.onReady = [&] {
        app.PostMessage(B_QUIT_REQUESTED);
        app.PostMessage('agai');
    };
    app.onMessage = [&](BMessage* message) {
        if (message->what != 'agai')
            return;
        // Asked without a thread of its own, it said no: both windows are still there.
        EXPECT_EQ(refuses->asked.load(), 1);
        EXPECT_EQ(app.CountWindows(), 2);
        refuses->agreeToQuit = true;
        app.PostMessage(B_QUIT_REQUESTED);
    };
    app.Run();
    EXPECT_EQ(deleted.load(), 2);
    EXPECT_EQ(app.whats, std::vector<uint32>{'agai'});
}

TEST(Application, QuitEndsEveryWindowWithoutAsking)
{
    RecordingApp app;
    std::atomic<int> deleted{0};
    TestWindow* stubborn = new TestWindow(&deleted, false);
    stubborn->Run();
    app.onReady = [&] { app.Quit(); };
    app.Run();
    EXPECT_EQ(deleted.load(), 1);
}

TEST(EventLoop, RunAndWaitRunsOnTheMainThreadAndInlineThere)
{
    RecordingApp app;
    std::vector<int> order;
    bool inlineRan = false;
    // On the main thread it runs at once, even before the loop runs (no hang).
    EXPECT_TRUE(EventLoop::RunAndWait([&] { inlineRan = EventLoop::IsMainThread(); }));
    EXPECT_TRUE(inlineRan);

    std::atomic<bool> workerRanOnMain{false};
    // Posted before the worker exists, so it comes first.
    EventLoop::Post([&] { order.push_back(1); });
    std::thread worker([&] {
        EXPECT_TRUE(EventLoop::RunAndWait([&] {
            workerRanOnMain = EventLoop::IsMainThread();
            order.push_back(2);
        }));
        EventLoop::Post([&] { order.push_back(3); });
        be_app_messenger.SendMessage('last');
    });
    app.Run();
    worker.join();
    EXPECT_TRUE(workerRanOnMain);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(EventLoop, StartsQtUnscaledAndWithoutRuntimeFolderWarnings)
{
    TempHome home;
    // The conditions that make Qt scale and complain: a scale factor, no runtime folder.
    setenv("QT_SCALE_FACTOR", "2", 1);
    unsetenv("XDG_RUNTIME_DIR");
    std::string log = home.Path() + "/stderr";
    int saved = dup(2);
    int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    double ratio;
    {
        RecordingApp app;
        ratio = qGuiApp->devicePixelRatio();
        app.PostMessage('last');
        app.Run();
    }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_EQ(ratio, 1.0);
    EXPECT_EQ(text.str().find("XDG_RUNTIME_DIR"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("runtime directory"), std::string::npos) << text.str();
}

// The main thread's event loop on QApplication: posting, waiting for, and guarding the main thread.
#include <server/EventLoop.h>

#include <ftw.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QMetaObject>
#include <QTimer>

namespace {

std::mutex gMutex;
QApplication* gApp = nullptr;
bool gStopped = false;
// Read on every looper lock, so kept outside gMutex.
std::atomic<bool> gHasApp{false};
std::atomic<std::thread::id> gMainThread;
// The queues below are never destroyed: when the toolkit ends the process with exit() (the X
// server went away), window threads still post while the static destructors run.
// Functions posted before the QApplication exists.
auto& gEarly = *new std::vector<std::function<void()>>;
// A function another thread waits for (RunAndWait). It runs at its own turn in the loop, or
// earlier through ServeWaiting; whichever comes first takes it out of gWaiting.
struct WaitedCall {
    std::function<void()> function;
    std::list<std::shared_ptr<WaitedCall>>::iterator place;
};
auto& gWaiting = *new std::list<std::shared_ptr<WaitedCall>>;

// Takes the call out of gWaiting and runs it, unless it ran already (main thread).
void RunWaited(const std::shared_ptr<WaitedCall>& call)
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!call->function)
            return;
        gWaiting.erase(call->place);
    }
    std::function<void()> function = std::move(call->function);
    call->function = nullptr;
    function();
}

// The variables Start changes for Qt, each with its value before ("" and false when unset).
struct SavedVariable {
    const char* name;
    std::string value;
    bool set = false;
};
std::vector<SavedVariable> gChanged;

void SaveVariable(const char* name)
{
    for (const SavedVariable& saved : gChanged) {
        if (strcmp(saved.name, name) == 0)
            return;
    }
    const char* value = getenv(name);
    gChanged.push_back({name, value != nullptr ? value : "", value != nullptr});
}

// A runtime folder made for Qt, removed again at the end.
std::string gOwnRuntimeDir;

void RemoveOwnRuntimeDir()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gOwnRuntimeDir.empty())
        return;
    // What Qt and D-Bus left in it goes too, deepest first; links are removed, never followed.
    nftw(
        gOwnRuntimeDir.c_str(),
        [](const char* path, const struct stat*, int type, FTW*) {
            if (type == FTW_DP)
                rmdir(path);
            else
                unlink(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
    gOwnRuntimeDir.clear();
}

// Qt warns at start when XDG_RUNTIME_DIR is missing or not a private folder: give it one of its
// own (a fresh one, so that two docks never share it), which the end of the process removes.
void EnsureRuntimeDir()
{
    const char* current = getenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (current != nullptr && stat(current, &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == getuid() && (info.st_mode & 0777) == 0700)
        return;
    std::string dir = "/tmp/vovureru-runtime-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr)
        return;
    gOwnRuntimeDir = dir;
    static std::once_flag once;
    std::call_once(once, [] { atexit(RemoveOwnRuntimeDir); });
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

// Without a display Qt's xcb platform (the one Start always asks for) would print advice about
// reinstalling and abort: say which display could not be opened, once, and end with status 1.
void RequireDisplay()
{
    const char* display = getenv("DISPLAY");
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (!failed)
        return;
    if (display == nullptr || display[0] == '\0')
        fprintf(stderr, "%s: cannot open the X display: DISPLAY is not set\n",
            program_invocation_short_name);
    else
        fprintf(stderr, "%s: cannot open the X display \"%s\"\n", program_invocation_short_name,
            display);
    exit(1);
}

// Present in builds with the leak sanitizer only.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

void EndQuickly()
{
    RemoveOwnRuntimeDir();
    if (__lsan_do_leak_check != nullptr)
        __lsan_do_leak_check();
    std::fflush(nullptr);
}

QtMessageHandler gPreviousHandler = nullptr;

// The main loop's flush of standard output: twice a second while no window pulses.
QTimer* gFlusher = nullptr;  // main thread
std::atomic<int> gPulsing{0};
std::atomic<long long> gFlushedBeat{-1};

void StartFlusher()
{
    if (gFlusher != nullptr && !gFlusher->isActive() && gPulsing.load() == 0)
        gFlusher->start(500);
}

// Qt announces the loss of its X connection, then calls exit(1) (from its event loop, or from
// Xlib's handler): the static destructors that exit runs would tear down Qt's own state (its
// image readers among it) under window threads that still use it. The process ends here instead,
// through quick_exit, whose handlers (a program's last save, then EndQuickly) run first.
void WatchForTheLostDisplay(QtMsgType type, const QMessageLogContext& context,
    const QString& message)
{
    if (gPreviousHandler != nullptr)
        gPreviousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
    if (type == QtWarningMsg && gHasApp && message.startsWith("The X11 connection broke"))
        std::quick_exit(1);
}

// Functions posted for the main thread, in order. They travel through this queue, under a lock
// that the thread sanitizer sees; Qt only carries the wake-up that drains it.
auto& gPosted = *new std::deque<std::function<void()>>;

void Drain()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        batch.swap(gPosted);
    }
    // What is posted meanwhile wakes the loop again, so Qt's own events are not starved.
    for (auto& function : batch)
        function();
}

void PostLocked(std::function<void()> function)
{
    const bool wake = gPosted.empty();
    gPosted.push_back(std::move(function));
    if (wake)
        QMetaObject::invokeMethod(
            gApp, [] { Drain(); }, Qt::QueuedConnection);
}

}  // namespace

namespace EventLoop {

void Start()
{
    // Before the lock: exiting runs handlers (RemoveOwnRuntimeDir) that take it.
    if (!IsStarted())
        RequireDisplay();
    std::lock_guard<std::mutex> lock(gMutex);
    if (gApp != nullptr)
        return;
    for (const char* name :
        {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR", "QT_XCB_NO_MITSHM", "XDG_RUNTIME_DIR"})
        SaveVariable(name);
    // The platform works in device pixels: Qt must not scale geometry by the screen's dpi.
    // (Programs the dock starts get the environment as it was: see StartEnvironment.)
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    unsetenv("QT_SCALE_FACTOR");
    // Frames go to the X server inside the request: with shared memory Qt gives each window's
    // backing store a segment of its own (a round trip, and a file the X server makes and maps,
    // made again whenever the window shrinks to half), which for a row of small windows cost
    // the X server more than the pixels (100 icons: about 50 ms of its time at start-up, while
    // the window manager waits on it).
    setenv("QT_XCB_NO_MITSHM", "1", 1);
    EnsureRuntimeDir();
    // An X11 layer: Qt's xcb platform always, also in a Wayland session (through XWayland),
    // chosen by argument so that programs the dock starts inherit the user's environment.
    static int argc = 3;
    static char name[] = "vovureru";
    static char platformOption[] = "-platform";
    static char platform[] = "xcb";
    static char* argv[] = {name, platformOption, platform, nullptr};
    // Every window has a thread that allocates little: one malloc arena for all of them, not
    // one each, whose free tops would hold some hundred KiB per window.
    mallopt(M_ARENA_MAX, 1);
    gApp = new QApplication(argc, argv);
    gApp->setQuitOnLastWindowClosed(false);
    // Each pointer motion reaches the windows: Qt would merge motions queued while the main
    // thread was busy, and a view would miss the moves between (its B_INSIDE_VIEW among them).
    // Set after the application is made, whose constructor turns the merging on.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    // See PulsingWindows: the loop flushes only while no window pulses.
    gFlusher = new QTimer(gApp);
    gFlusher->setSingleShot(true);
    QObject::connect(gFlusher, &QTimer::timeout, [] {
        std::fflush(stdout);
        StartFlusher();
    });
    StartFlusher();
    gMainThread = std::this_thread::get_id();
    gHasApp = true;
    static std::once_flag once;
    std::call_once(once, [] {
        std::at_quick_exit(EndQuickly);
        gPreviousHandler = qInstallMessageHandler(WatchForTheLostDisplay);
    });
    gStopped = false;
    for (auto& function : gEarly)
        PostLocked(std::move(function));
    gEarly.clear();
}

void PulsingWindows(int change)
{
    // The last window to stop hands the flush back to the main loop.
    if (gPulsing.fetch_add(change) + change == 0)
        Post([] { StartFlusher(); });
}

void FlushForBeat(long long beat)
{
    long long flushed = gFlushedBeat.load();
    while (flushed < beat) {
        if (gFlushedBeat.compare_exchange_weak(flushed, beat)) {
            std::fflush(stdout);
            return;
        }
    }
}

bool IsStarted()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gApp != nullptr;
}

bool IsMainThread()
{
    return gHasApp && std::this_thread::get_id() == gMainThread.load();
}

int Run()
{
    AssertMainThread("EventLoop::Run");
    return QApplication::exec();
}

void Quit()
{
    // Queued behind what is already posted, so those functions still run.
    Post([] { QCoreApplication::exit(0); });
}

void Stop()
{
    AssertMainThread("EventLoop::Stop");
    QApplication* app;
    std::list<std::shared_ptr<WaitedCall>> waiting;
    std::deque<std::function<void()>> posted;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        app = gApp;
        gApp = nullptr;
        gHasApp = false;
        gStopped = true;
        gFlusher = nullptr;  // the application's child
        waiting.swap(gWaiting);
        // Functions still waiting for the loop go with it: their wake-up goes with the
        // application, and left queued they would keep the next application's from waking
        // its loop (only a post into an empty queue wakes it).
        posted.swap(gPosted);
    }
    posted.clear();
    // Dropping them tells their waiters that they will not run.
    for (auto& call : waiting)
        call->function = nullptr;
    waiting.clear();
    // Deleting it drops its posted functions; posts from now on are dropped too.
    delete app;
    RemoveOwnRuntimeDir();
}

std::vector<std::string> StartEnvironment()
{
    std::lock_guard<std::mutex> lock(gMutex);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; variable++) {
        const char* equals = strchr(*variable, '=');
        const size_t length = equals != nullptr ? size_t(equals - *variable) : strlen(*variable);
        bool changed = false;
        for (const SavedVariable& saved : gChanged) {
            changed = changed
                || (strlen(saved.name) == length && strncmp(saved.name, *variable, length) == 0);
        }
        if (!changed)
            environment.emplace_back(*variable);
    }
    for (const SavedVariable& saved : gChanged) {
        if (saved.set)
            environment.push_back(std::string(saved.name) + "=" + saved.value);
    }
    return environment;
}

void Post(std::function<void()> function)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gApp != nullptr)
        PostLocked(std::move(function));
    else if (!gStopped)
        gEarly.push_back(std::move(function));
}

bool RunAndWait(std::function<void()> function)
{
    if (IsMainThread()) {
        function();
        return true;
    }
    struct Waiter {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool ran = false;
    };
    // Signals the waiter when the posted function is destroyed: after it ran, or when the loop
    // stopped and dropped it.
    struct Signal {
        std::shared_ptr<Waiter> waiter;
        ~Signal()
        {
            std::lock_guard<std::mutex> lock(waiter->mutex);
            waiter->done = true;
            waiter->finished.notify_all();
        }
    };
    auto waiter = std::make_shared<Waiter>();
    {
        // Made in place: a temporary Signal would signal as it is destroyed, before the wait.
        auto signal = std::make_shared<Signal>();
        signal->waiter = waiter;
        auto call = std::make_shared<WaitedCall>();
        call->function = [signal, function = std::move(function)] {
            function();
            signal->waiter->ran = true;
        };
        {
            std::lock_guard<std::mutex> lock(gMutex);
            if (gStopped)
                return false;
            call->place = gWaiting.insert(gWaiting.end(), call);
        }
        Post([call] { RunWaited(call); });
    }
    std::unique_lock<std::mutex> lock(waiter->mutex);
    waiter->finished.wait(lock, [&] { return waiter->done; });
    return waiter->ran;
}

void ServeWaiting()
{
    AssertMainThread("EventLoop::ServeWaiting");
    for (;;) {
        std::shared_ptr<WaitedCall> call;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            if (gWaiting.empty())
                return;
            call = gWaiting.front();
        }
        RunWaited(call);
    }
}

void AssertMainThread(const char* where)
{
    if (!IsMainThread()) {
        fprintf(stderr, "%s must be called on the main thread\n", where);
        abort();
    }
}

}  // namespace EventLoop

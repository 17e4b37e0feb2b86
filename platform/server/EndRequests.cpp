// The host's end and save requests on the main loop: a self-pipe for the signals, Qt's session
// management for the desktop session (see EndRequests.h).
#include <server/EndRequests.h>

#include <server/EventLoop.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Made once per process: the handlers stay installed for its whole life.
int gPipe[2] = {-1, -1};
std::function<void()> gEnd;
std::function<void()> gSave;

// The program is asked to end: a pop-up menu open now waits for a user who is leaving, and the
// window that opened it could not answer the quit until it closes. Dismissed, it reports no
// choice.
void End()
{
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
    if (gEnd)
        gEnd();
}

void OnSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    // A full pipe already holds a request: losing this byte loses nothing.
    [[maybe_unused]] const ssize_t ignored = write(gPipe[1], &byte, 1);
    errno = saved;
}

bool MakePipe()
{
    if (gPipe[0] >= 0)
        return true;
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        perror("vovureru: no pipe for the end signals");
        return false;
    }
    for (int number : kSignals) {
        struct sigaction old {};
        sigaction(number, nullptr, &old);
        if (old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(number, &action, nullptr);
    }
    return true;
}

// Turns the session's "die" (sent to the application as a Quit event) into the program's own
// end, so the windows are asked in the usual order instead of being closed by Qt.
class QuitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit) {
            End();
            return true;
        }
        return false;
    }
};

}  // namespace

void EndRequests::Watch(std::function<void()> end, std::function<void()> save)
{
    EventLoop::AssertMainThread("EndRequests::Watch");
    gEnd = std::move(end);
    gSave = std::move(save);
    if (!MakePipe())
        return;
    // Children of the application: they go with it.
    auto* notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[64];
        bool any = false;
        while (read(gPipe[0], bytes, sizeof bytes) > 0)
            any = true;
        if (any)
            End();
    });
    qApp->installEventFilter(new QuitFilter(qApp));
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager&) {
        if (gSave)
            gSave();
    });
}

// The nested main loop on QEventLoop.
#include <server/NestedLoop.h>

#include <QEventLoop>

#include <server/EventLoop.h>

namespace BPrivate {

void RunMainLoopUntil(const std::function<bool()>& done)
{
    EventLoop::AssertMainThread("RunMainLoopUntil");
    QEventLoop loop;
    while (!done())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace BPrivate

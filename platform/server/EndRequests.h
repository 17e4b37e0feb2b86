// The host's requests that the program end or save: SIGTERM, SIGINT and SIGHUP, and the desktop
// session's "save" (commit data) and "die", turned into calls on the main thread's loop.
#pragma once

#include <functional>

namespace EndRequests {

// Main thread, after EventLoop::Start; again for every new start (the last pair wins). `end` runs
// on the main loop for each of the three signals (a signal that the process was started with
// ignored, as under nohup, stays ignored) and for the session's "die", after any open pop-up
// menu has been dismissed (it reports no choice); `save` runs when the session asks the program
// to save its data. The signal handlers only write a byte to a pipe.
void Watch(std::function<void()> end, std::function<void()> save);

}  // namespace EndRequests

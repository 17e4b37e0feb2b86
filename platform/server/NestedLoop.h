// Runs the main thread's event loop inside a call, for the few calls that must look synchronous
// on the main thread, which never blocks.
#pragma once

#include <functional>

namespace BPrivate {

// Main thread only: handles events until `done` answers true. `done` is asked after each batch of
// events, so whoever makes it true from another thread wakes the loop with EventLoop::Post.
void RunMainLoopUntil(const std::function<bool()>& done);

}  // namespace BPrivate

// Waits for a condition with a deadline, so tests never sleep for a guessed time.
#pragma once

#include <thread>

#include <kernel/OS.h>

template <typename Condition>
bool WaitFor(Condition condition, bigtime_t timeout = 10000000)
{
    const bigtime_t deadline = system_time() + timeout;
    while (!condition()) {
        if (system_time() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

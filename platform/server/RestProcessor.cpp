// Resting window threads held to one processor between pulses, and let go when work comes.
#include <server/RestProcessor.h>

#include <sched.h>

namespace BPrivate {

namespace {

// Per thread: the processors it had before it came to rest, whether it rests, and whether it
// did other work since its last pulse (a new thread has: it is starting).
thread_local cpu_set_t tProcessors;
thread_local bool tResting = false;
thread_local bool tWorked = true;

}  // namespace

void RestAfterPulse()
{
    if (tResting)
        return;
    if (tWorked) {
        tWorked = false;
        return;
    }
    if (sched_getaffinity(0, sizeof tProcessors, &tProcessors) != 0)
        return;
    // A thread that may run on one processor only rests where it is.
    if (CPU_COUNT(&tProcessors) == 1) {
        tResting = true;
        return;
    }
    int lowest = 0;
    while (!CPU_ISSET(lowest, &tProcessors))
        lowest++;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(lowest, &one);
    tResting = sched_setaffinity(0, sizeof one, &one) == 0;
}

void LeaveRest()
{
    tWorked = true;
    if (!tResting)
        return;
    // On failure the thread stays where it is, still able to work, only on one processor.
    sched_setaffinity(0, sizeof tProcessors, &tProcessors);
    tResting = false;
}

}  // namespace BPrivate

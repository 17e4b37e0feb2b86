// BLocker on a mutex and a condition: the owner's id and depth make it recursive.
#include <support/Locker.h>

#include <chrono>
#include <cstring>

BLocker::BLocker() : BLocker("some BLocker", true) {}

BLocker::BLocker(const char* name) : BLocker(name, true) {}

BLocker::BLocker(bool benaphoreStyle) : BLocker("some BLocker", benaphoreStyle) {}

BLocker::BLocker(const char* name, bool benaphoreStyle)
{
    strncpy(fName, name != nullptr ? name : "", sizeof(fName) - 1);
    fName[sizeof(fName) - 1] = '\0';
}

BLocker::~BLocker() = default;

bool BLocker::Lock()
{
    return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
    const thread_id me = find_thread(nullptr);
    std::unique_lock<std::mutex> lock(fMutex);
    if (fOwner == me) {
        fCount++;
        return B_OK;
    }
    if (thread_was_killed())
        return B_INTERRUPTED;

    // Free: taken without the clock, which only a wait needs.
    if (fOwner == -1) {
        fOwner = me;
        fCount = 1;
        return B_OK;
    }
    // Beyond ~146 years the clock's nanoseconds would overflow: that is "forever".
    const bool forever = timeout >= B_INFINITE_TIMEOUT / 2000;
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::microseconds(forever || timeout < 0 ? 0 : timeout);
    fWaiting++;
    while (fOwner != -1) {
        if (forever)
            fReleased.wait(lock);
        else if (fReleased.wait_until(lock, deadline) == std::cv_status::timeout && fOwner != -1) {
            fWaiting--;
            return B_TIMED_OUT;
        }
        if (thread_was_killed()) {
            fWaiting--;
            // Pass on the wake-up this thread may have taken from a live waiter.
            if (fOwner == -1)
                fReleased.notify_one();
            return B_INTERRUPTED;
        }
    }
    fWaiting--;
    fOwner = me;
    fCount = 1;
    return B_OK;
}

void BLocker::Unlock()
{
    std::unique_lock<std::mutex> lock(fMutex);
    if (fOwner != find_thread(nullptr))
        return;
    if (--fCount > 0)
        return;
    fOwner = -1;
    // Notified under the mutex: the next owner may delete this lock as soon as it has it.
    fReleased.notify_one();
}

const char* BLocker::Name() const
{
    return fName;
}

bool BLocker::IsLocked() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fOwner == find_thread(nullptr);
}

thread_id BLocker::LockingThread() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fOwner;
}

int32 BLocker::CountLocks() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fCount;
}

int32 BLocker::CountLockRequests() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fWaiting + (fOwner != -1 ? 1 : 0);
}

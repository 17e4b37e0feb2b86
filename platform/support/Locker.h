// BLocker: a recursive lock that remembers its owner and can be taken with a timeout.
#pragma once

#include <condition_variable>
#include <mutex>

#include <kernel/OS.h>

class BLocker {
public:
    BLocker();
    BLocker(const char* name);
    BLocker(bool benaphoreStyle);
    BLocker(const char* name, bool benaphoreStyle);
    virtual ~BLocker();

    BLocker(const BLocker&) = delete;
    BLocker& operator=(const BLocker&) = delete;

    // Fails (false) only when the calling thread has been killed while waiting or before.
    bool Lock();
    // B_OK, B_TIMED_OUT when the timeout passes first (0 means "try once"),
    // B_INTERRUPTED when the calling thread is killed.
    status_t LockWithTimeout(bigtime_t timeout);
    // Releases one level of locking; an unlock by a thread that does not hold the lock is ignored.
    void Unlock();

    const char* Name() const;
    // True when the calling thread holds the lock.
    bool IsLocked() const;
    thread_id LockingThread() const;
    // How many times the holder has locked it (0 when free).
    int32 CountLocks() const;
    // Threads waiting for the lock, plus one when it is held.
    int32 CountLockRequests() const;

private:
    char fName[B_OS_NAME_LENGTH];
    mutable std::mutex fMutex;
    std::condition_variable fReleased;
    thread_id fOwner = -1;
    int32 fCount = 0;
    int32 fWaiting = 0;
};

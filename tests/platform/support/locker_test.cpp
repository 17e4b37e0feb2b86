// BLocker: recursion, ownership, timeouts and mutual exclusion between real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <kernel/OS.h>
#include <support/Locker.h>

// Checks BLocker from the owning thread and from competing ones. Helper threads report through
// atomics or are joined before their results are read, and spin loops on flags or on the request
// count put the threads in a known state before each timed step.
TEST(Locker, IsRecursiveAndKnowsItsOwner)
{
    BLocker lock("test");
    EXPECT_STREQ(lock.Name(), "test");
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(lock.LockingThread(), -1);
    ASSERT_TRUE(lock.Lock());
    // A zero timeout succeeds here because the owner only nests its lock, bringing the count to 2.
    ASSERT_EQ(lock.LockWithTimeout(0), B_OK);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_EQ(lock.CountLocks(), 2);
    EXPECT_EQ(lock.LockingThread(), find_thread(nullptr));

    std::atomic<bool> otherSawLocked{false};
    std::atomic<status_t> otherTry{B_OK};
    std::thread([&] {
        // Set to true when IsLocked() answers false here: it tells whether the calling thread
        // holds the lock, not whether some thread does.
        otherSawLocked = !lock.IsLocked();
        otherTry = lock.LockWithTimeout(0);
        lock.Unlock();  // not the owner: ignored
    }).join();
    EXPECT_TRUE(otherSawLocked);
    EXPECT_EQ(otherTry.load(), B_TIMED_OUT);
    EXPECT_EQ(lock.CountLocks(), 2);

    // Two locks need two unlocks; the first only lowers the count to 1.
    lock.Unlock();
    EXPECT_TRUE(lock.IsLocked());
    lock.Unlock();
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(lock.CountLocks(), 0);
}

TEST(Locker, LockWithTimeoutExpiresThenSucceedsOnceReleased)
{
    BLocker lock;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        lock.Lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        lock.Unlock();
    });
    // Without this wait the main thread could take the free lock first, and the timeout below
    // would not occur.
    while (!held)
        std::this_thread::yield();

    bigtime_t start = system_time();
    // Timeouts are in microseconds, so this is 20 ms.
    EXPECT_EQ(lock.LockWithTimeout(20000), B_TIMED_OUT);
    EXPECT_GE(system_time() - start, 20000);
    // A negative timeout counts as already expired.
    EXPECT_EQ(lock.LockWithTimeout(-1), B_TIMED_OUT);

    // Has to come before the infinite wait, which would otherwise never end.
    release = true;
    EXPECT_EQ(lock.LockWithTimeout(B_INFINITE_TIMEOUT), B_OK);
    lock.Unlock();
    holder.join();
}

TEST(Locker, KeepsThreadsOutOfEachOther)
{
    BLocker lock;
    long counter = 0;  // deliberately not atomic: only the lock protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; i++) {
                lock.Lock();
                // The nested pair shows that the inner Unlock() does not let another thread in.
                lock.Lock();
                counter++;
                lock.Unlock();
                lock.Unlock();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8 * 20000);
    EXPECT_FALSE(lock.IsLocked());
}

TEST(Locker, AVeryLongTimeoutWaitsInsteadOfOverflowing)
{
    BLocker lock;
    ASSERT_TRUE(lock.Lock());
    std::atomic<status_t> result{B_ERROR};
    std::thread waiter([&] {
        // Finite but huge: converting such a number of microseconds to nanoseconds would overflow
        // 64 bits.
        result = lock.LockWithTimeout(B_INFINITE_TIMEOUT / 4);
        if (result == B_OK)
            lock.Unlock();
    });
    // Two requests mean the holder plus the waiter. The check on result ends the loop if the
    // waiter returns early, so a failure cannot hang the test.
    while (lock.CountLockRequests() < 2 && result == B_ERROR)
        std::this_thread::yield();
    lock.Unlock();
    waiter.join();
    EXPECT_EQ(result.load(), B_OK);
}

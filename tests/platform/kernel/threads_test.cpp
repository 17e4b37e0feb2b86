// Kernel threads: start, wait, names, and what kill_thread promises before, during and after a run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <pthread.h>

#include <kernel/OS.h>

#include "support/WaitFor.h"
#include <support/Locker.h>

namespace {

// The tests spawn kernel threads whose bodies report through memory owned by the test: a value
// packed into the argument, an atomic flag, or a struct on the test's stack. A spawned thread
// stays idle until resume_thread or wait_for_thread starts it, and its id stops working once it
// has been waited for or killed. Atomics and WaitFor order the steps between threads, so a thread
// is killed or renamed at a known point of its run.
int32 ReturnData(void* data)
{
    // The step through intptr_t is needed because a 64-bit pointer cannot be cast straight to
    // int32.
    return int32(reinterpret_cast<intptr_t>(data));
}

int32 SetFlag(void* data)
{
    static_cast<std::atomic<bool>*>(data)->store(true);
    return 0;
}

}  // namespace

TEST(Threads, WaitStartsTheThreadAndGivesItsResult)
{
    thread_id thread =
        spawn_thread(ReturnData, "answer", B_NORMAL_PRIORITY, reinterpret_cast<void*>(42));
    ASSERT_GT(thread, 0);
    // A thread can be found by name before it has run.
    EXPECT_EQ(find_thread("answer"), thread);
    status_t result = 0;
    // No resume_thread comes first: waiting is what starts the thread. The 42 travels as a pointer
    // and comes back as the exit status.
    ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
    EXPECT_EQ(result, 42);
    // Its record is gone with it.
    EXPECT_EQ(find_thread("answer"), B_NAME_NOT_FOUND);
    EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_ID);
    EXPECT_EQ(wait_for_thread(thread, &result), B_BAD_THREAD_ID);
    EXPECT_EQ(spawn_thread(nullptr, "none", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
}

TEST(Threads, ResumingTwiceIsABadState)
{
    // Keeps the thread in its loop until both resumes are done. Without it the thread could end
    // first, and the second resume would not meet a running thread.
    std::atomic<bool> release{false};
    thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            while (!static_cast<std::atomic<bool>*>(data)->load())
                std::this_thread::yield();
            return 0;
        },
        "busy", B_NORMAL_PRIORITY, &release);
    ASSERT_EQ(resume_thread(thread), B_OK);
    EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_STATE);
    // Must come before the wait, as the body only returns once it sees this.
    release = true;
    wait_for_thread(thread, nullptr);
}

TEST(Threads, FindThreadNullNamesTheCallingThread)
{
    thread_id me = find_thread(nullptr);
    EXPECT_EQ(find_thread(nullptr), me);
    std::atomic<thread_id> other{-1};
    // A thread made by the standard library, not by spawn_thread, gets an id of its own too. The
    // initial -1 would fail the check if nothing were stored.
    std::thread([&] { other = find_thread(nullptr); }).join();
    EXPECT_GT(other.load(), 0);
    EXPECT_NE(other.load(), me);
}

TEST(Threads, RenamingAThreadAsItStartsGivesTheHostOneOfItsNames)
{
    // The thread spins on release until the rename and both lookups are done. The host name is a
    // plain array, so it may be read only after named is seen true, which is stored after the
    // array is filled. Linux limits thread names to 16 bytes with the terminator.
    struct Start {
        std::atomic<bool> release{false};
        char hostName[16] = {};
        std::atomic<bool> named{false};
    } start;
    thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            auto* self = static_cast<Start*>(data);
            while (!self->release)
                std::this_thread::yield();
            pthread_getname_np(pthread_self(), self->hostName, sizeof self->hostName);
            self->named = true;
            return 0;
        },
        "first", B_NORMAL_PRIORITY, &start);
    ASSERT_EQ(resume_thread(thread), B_OK);
    // The new thread hands its name to the host while it is renamed here.
    ASSERT_EQ(rename_thread(thread, "second"), B_OK);
    EXPECT_EQ(find_thread("second"), thread);
    EXPECT_EQ(find_thread("first"), B_NAME_NOT_FOUND);
    start.release = true;
    // Not wait_for_thread: the thread may have ended (and gone) before it looks.
    ASSERT_TRUE(WaitFor([&] { return start.named.load(); }));
    const std::string hostName = start.hostName;
    // The start and the rename both set the host's name and may do so in either order, so both
    // results count, but an empty or mixed name does not.
    EXPECT_TRUE(hostName == "first" || hostName == "second") << hostName;
}

TEST(Threads, KillingBeforeTheStartMeansItNeverRuns)
{
    std::atomic<bool> ran{false};
    thread_id thread = spawn_thread(SetFlag, "never", B_NORMAL_PRIORITY, &ran);
    // Killed without ever being resumed: the id is gone at once, so the calls below cannot start
    // SetFlag.
    ASSERT_EQ(kill_thread(thread), B_OK);
    EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_ID);
    EXPECT_EQ(wait_for_thread(thread, nullptr), B_BAD_THREAD_ID);
    EXPECT_EQ(find_thread("never"), B_NAME_NOT_FOUND);
    EXPECT_FALSE(ran);
}

TEST(Threads, KillingAnEndedOrUnknownThreadIsHarmless)
{
    std::atomic<bool> ran{false};
    thread_id thread = spawn_thread(SetFlag, "ends", B_NORMAL_PRIORITY, &ran);
    ASSERT_EQ(wait_for_thread(thread, nullptr), B_OK);
    EXPECT_TRUE(ran);
    // The wait above already removed the record, so killing finds no such id, and asking again
    // changes nothing.
    EXPECT_EQ(kill_thread(thread), B_BAD_THREAD_ID);
    EXPECT_EQ(kill_thread(thread), B_BAD_THREAD_ID);
    EXPECT_EQ(kill_thread(-5), B_BAD_THREAD_ID);
    EXPECT_EQ(kill_thread(0x7FFFFFF0), B_BAD_THREAD_ID);
}

TEST(Threads, AKilledThreadWakesFromSnoozeAndKnowsIt)
{
    struct State {
        std::atomic<bool> sleeping{false};
        std::atomic<status_t> snoozed{B_OK};
        std::atomic<bool> killed{false};
    } state;
    thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            auto* s = static_cast<State*>(data);
            // Set just before the snooze, so the kill may land shortly before the sleep or during
            // it. Either way the snooze has to end with B_INTERRUPTED.
            s->sleeping = true;
            s->snoozed = snooze(B_INFINITE_TIMEOUT);
            s->killed = thread_was_killed();
            return 0;
        },
        "sleeper", B_NORMAL_PRIORITY, &state);
    ASSERT_EQ(resume_thread(thread), B_OK);
    ASSERT_TRUE(WaitFor([&] { return state.sleeping.load(); }));
    // The question is about the calling thread, here the test's own.
    EXPECT_FALSE(thread_was_killed());
    ASSERT_EQ(kill_thread(thread), B_OK);
    // Ends on its own now: the infinite snooze was interrupted.
    wait_for_thread(thread, nullptr);
    // Stored last by the thread, so snoozed is final once this is true. If the thread did not know
    // of its kill, this would time out and fail.
    ASSERT_TRUE(WaitFor([&] { return state.killed.load(); }));
    EXPECT_EQ(state.snoozed.load(), B_INTERRUPTED);
}

TEST(Threads, AThreadKilledWhileWaitingForALockNeverGetsIt)
{
    // The icon view kills a zoom thread that may be waiting for the window's lock.
    BLocker lock("window");
    ASSERT_TRUE(lock.Lock());
    struct State {
        BLocker* lock;
        // -1 means no answer yet, 0 that Lock was refused, 1 that the thread got the lock.
        std::atomic<int> result{-1};
    } state{&lock};
    thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            auto* s = static_cast<State*>(data);
            bool locked = s->lock->Lock();
            s->result = locked ? 1 : 0;
            if (locked)
                s->lock->Unlock();
            return 0;
        },
        "draw", B_NORMAL_PRIORITY, &state);
    ASSERT_EQ(resume_thread(thread), B_OK);
    // One request is the test's own and the second is the thread's, so the kill reaches a thread
    // that is already queued for the lock.
    ASSERT_TRUE(WaitFor([&] { return lock.CountLockRequests() == 2; }));
    ASSERT_EQ(kill_thread(thread), B_OK);
    // Released only after the kill, so the lock becomes available to a thread that must no longer
    // take it.
    lock.Unlock();
    ASSERT_TRUE(WaitFor([&] { return state.result.load() != -1; }));
    EXPECT_EQ(state.result.load(), 0);
    // And the lock is free for everyone else.
    EXPECT_EQ(lock.LockWithTimeout(0), B_OK);
    lock.Unlock();
}

TEST(Threads, AThreadRunOnTheHostThreadOfAnEndedOneIsNewInEveryWay)
{
    // A host thread is kept for the next spawn; nothing of the killed thread it ran may stay.
    struct Seen {
        // The id of -1 and killed of true are values the checks below reject, so a field the
        // thread never filled cannot pass.
        std::atomic<bool> sleeping{false};
        std::atomic<bool> done{false};
        pthread_t host{};
        thread_id id = -1;
        bool killed = true;
        char hostName[16] = {};
    } first, second;
    auto run = [](void* data) -> int32 {
        auto* seen = static_cast<Seen*>(data);
        seen->host = pthread_self();
        seen->id = find_thread(nullptr);
        seen->killed = thread_was_killed();
        pthread_getname_np(pthread_self(), seen->hostName, sizeof seen->hostName);
        // Comes after the plain fields are written: the test reads them only once it has seen this
        // flag.
        seen->sleeping = true;
        snooze(B_INFINITE_TIMEOUT);
        seen->done = true;
        return 0;
    };
    const thread_id a = spawn_thread(run, "first", B_NORMAL_PRIORITY, &first);
    ASSERT_EQ(resume_thread(a), B_OK);
    ASSERT_TRUE(WaitFor([&] { return first.sleeping.load(); }));
    ASSERT_EQ(kill_thread(a), B_OK);
    ASSERT_TRUE(WaitFor([&] { return first.done.load(); }));
    // The host thread says it waits for the next spawn.
    ASSERT_TRUE(WaitFor([&] {
        // Spawning before the host thread is idle could put the second thread on another host, and
        // the comparison below would fail.
        char name[16] = {};
        pthread_getname_np(first.host, name, sizeof name);
        return std::string(name) == "idle";
    }));
    const thread_id b = spawn_thread(run, "second", B_NORMAL_PRIORITY, &second);
    ASSERT_EQ(resume_thread(b), B_OK);
    ASSERT_TRUE(WaitFor([&] { return second.sleeping.load(); }));
    // Proves that the host was reused; otherwise the checks on the second thread would say nothing
    // about leftovers.
    EXPECT_TRUE(pthread_equal(first.host, second.host));
    EXPECT_EQ(first.id, a);
    EXPECT_FALSE(first.killed);
    EXPECT_EQ(second.id, b);
    EXPECT_FALSE(second.killed);
    EXPECT_EQ(std::string(second.hostName), "second");
    ASSERT_EQ(kill_thread(b), B_OK);
    ASSERT_TRUE(WaitFor([&] { return second.done.load(); }));
}

TEST(Threads, SnoozeWaitsAtLeastItsTime)
{
    bigtime_t start = system_time();
    EXPECT_EQ(snooze(2000), B_OK);
    // Times are in microseconds, so this is at least 2 ms.
    EXPECT_GE(system_time() - start, 2000);
    // A wake time already 10 microseconds past is a success, not an error.
    EXPECT_EQ(snooze_until(system_time() - 10, B_SYSTEM_TIMEBASE), B_OK);
}

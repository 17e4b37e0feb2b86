// Loopers, handlers and messengers on real threads: delivery, order, locking, quitting, replies.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <app/Handler.h>
#include <app/Invoker.h>
#include <app/Looper.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <kernel/OS.h>

#include "support/WaitFor.h"

namespace {

// These codes pick the branches of TestLooper::MessageReceived. RecordingHandler treats only
// kBarrier specially, by answering it, and records the others like any message.
constexpr uint32 kWork = 'work';
constexpr uint32 kBarrier = 'barr';
constexpr uint32 kBlock = 'blck';
constexpr uint32 kQuitHere = 'quit';

// Records what reaches it; a barrier message answers its synchronous sender.
class RecordingHandler : public BHandler {
public:
    explicit RecordingHandler(const char* name = "recorder") : BHandler(name) {}
    void MessageReceived(BMessage* message) override
    {
        // The looper's thread writes here while the test's thread reads through Whats(), so both
        // take the mutex.
        std::lock_guard<std::mutex> lock(mutex);
        whats.push_back(message->what);
        // One entry is added for each entry in `whats`, at the same index. Looper() is tested
        // first because a handler that belongs to no looper has none to ask.
        lockedWhenCalled.push_back(Looper() != nullptr && Looper()->IsLocked());
        if (message->what == kBarrier)
            message->SendReply(B_REPLY);
    }
    // Returns a copy made under the mutex, so a test can compare it while the looper goes on
    // recording.
    std::vector<uint32> Whats()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return whats;
    }
    std::mutex mutex;
    std::vector<uint32> whats;
    std::vector<bool> lockedWhenCalled;
};

// A looper that records, can block its own thread on request, and tells when it is deleted.
class TestLooper : public BLooper {
public:
    // `deleted` may be null. If given, it must outlive the looper, which writes to it from its
    // destructor, often on its own thread.
    explicit TestLooper(std::atomic<bool>* deleted = nullptr, const char* name = "test looper")
        : BLooper(name), fDeleted(deleted)
    {
    }
    ~TestLooper() override
    {
        // This body runs before the destructor of BLooper, so the flag says that deletion has
        // begun, not that it is complete.
        if (fDeleted != nullptr)
            *fDeleted = true;
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
            case kWork: {
                // A kWork message without these fields is filed under sender -1, as happens where
                // tests post the bare code.
                int32 sender = -1, sequence = -1;
                message->FindInt32("sender", &sender);
                message->FindInt32("sequence", &sequence);
                std::lock_guard<std::mutex> lock(mutex);
                received[sender].push_back(sequence);
                break;
            }
            case kBarrier:
                message->SendReply(B_REPLY);
                break;
            case kBlock: {
                std::unique_lock<std::mutex> lock(mutex);
                blocking = true;
                // The wait gives up `mutex` but not the looper's own lock, so a test can read
                // `blocking` and call Release() while locking the looper times out. The predicate
                // also covers a Release() that came before the wait.
                released.wait(lock, [&] { return release; });
                blocking = false;
                break;
            }
            case kQuitHere:
                // This is a Quit on the looper's own thread, in the middle of handling a message.
                // The looper is deleted by it, so no member may be used afterwards.
                Quit();
                break;
            default:
                // The base class answers codes it does not know with B_MESSAGE_NOT_UNDERSTOOD,
                // which the synchronous reply test relies on.
                BLooper::MessageReceived(message);
        }
    }

    bool QuitRequested() override
    {
        quitAsked++;
        return agreeToQuit;
    }

    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Nothing sets this back to false, so after one Release() each later kBlock passes
        // straight through.
        release = true;
        released.notify_all();
    }

    std::mutex mutex;
    std::condition_variable released;
    bool blocking = false;
    bool release = false;
    // Sequence numbers by sender, in order of arrival. The sender test reads them with the looper
    // locked and after a barrier, not through `mutex`.
    std::map<int32, std::vector<int32>> received;
    std::atomic<int> quitAsked{0};
    std::atomic<bool> agreeToQuit{true};

private:
    std::atomic<bool>* fDeleted;
};

// A running test looper with one handler added.
TestLooper* RunWith(BHandler* handler)
{
    // The new looper is still locked by the thread that made it, so the handler can be added
    // before Run without a Lock. The handler stays the caller's to delete, after the looper has
    // quit.
    TestLooper* looper = new TestLooper;
    looper->AddHandler(handler);
    looper->Run();
    return looper;
}

// Every message sent before it has been handled once this returns.
void Barrier(const BMessenger& messenger)
{
    BMessage reply;
    // The send returns only when the answer to kBarrier is back, and by then the messages queued
    // ahead of it are done. The target must answer kBarrier, and the caller must not hold the
    // looper's lock, or the looper could not get to the message. A failed ASSERT here leaves only
    // this helper, not the calling test.
    ASSERT_EQ(messenger.SendMessage(kBarrier, &reply), B_OK);
    ASSERT_EQ(reply.what, uint32(B_REPLY));
}

}  // namespace

TEST(Looper, IsLockedByItsCreatorUntilRun)
{
    TestLooper* looper = new TestLooper;
    EXPECT_TRUE(looper->IsLocked());
    EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));
    // Starts as B_OK so that the timeout seen below can only come from the call. The limit of 1000
    // microseconds is one millisecond.
    std::atomic<status_t> fromOther{B_OK};
    std::thread([&] { fromOther = looper->LockWithTimeout(1000); }).join();
    EXPECT_EQ(fromOther.load(), B_TIMED_OUT);

    thread_id thread = looper->Run();
    ASSERT_GT(thread, 0);
    EXPECT_EQ(looper->Thread(), thread);
    EXPECT_FALSE(looper->IsLocked());
    EXPECT_EQ(looper->Run(), B_ALREADY_RUNNING);
    std::thread([&] {
        // An endless wait is fine here because Run has given up the creator's lock; were it still
        // held, the test would hang at this point.
        fromOther = looper->LockWithTimeout(B_INFINITE_TIMEOUT);
        looper->Unlock();
    }).join();
    EXPECT_EQ(fromOther.load(), B_OK);

    // Quit is called with the lock held and deletes the looper, so tests lock first and never
    // delete a looper themselves.
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

TEST(Looper, ManySendersLoseNothingAndKeepTheirOrder)
{
    TestLooper* looper = new TestLooper;
    looper->Run();
    BMessenger messenger(looper);
    constexpr int kSenders = 8;
    // 8 senders with 3000 messages each make 24000: senders 0, 2, 4 and 6 post 12000 through the
    // looper, the odd ones 12000 through the messenger.
    constexpr int kEach = 3000;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; s++) {
        senders.emplace_back([&, s] {
            for (int i = 0; i < kEach; i++) {
                BMessage message(kWork);
                message.AddInt32("sender", s);
                message.AddInt32("sequence", i);
                // Half through the looper, half through a messenger.
                status_t status = s % 2 == 0 ? looper->PostMessage(&message)
                                             : messenger.SendMessage(&message);
                // In a thread's lambda a failed ASSERT ends only that lambda. The sender then
                // stops early, and the count check below fails as well.
                ASSERT_EQ(status, B_OK);
            }
        });
    }
    for (auto& sender : senders)
        sender.join();
    // All senders have been joined, so the barrier is queued behind their last message. Order is
    // checked within each sender only, since messages of different senders may interleave freely.
    Barrier(messenger);

    ASSERT_TRUE(looper->Lock());
    ASSERT_EQ(looper->received.size(), size_t(kSenders));
    for (const auto& [sender, sequences] : looper->received) {
        ASSERT_EQ(sequences.size(), size_t(kEach)) << "sender " << sender;
        for (int i = 0; i < kEach; i++)
            ASSERT_EQ(sequences[size_t(i)], i) << "sender " << sender;
    }
    looper->Quit();
}

TEST(Looper, LockWithTimeoutExpiresWhileTheLooperIsBusy)
{
    TestLooper* looper = new TestLooper;
    looper->Run();
    looper->PostMessage(kBlock);
    // Without this wait the lock attempts below could come before the looper has picked up kBlock,
    // and succeed.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(looper->mutex);
        return looper->blocking;
    }));
    EXPECT_EQ(looper->LockWithTimeout(10000), B_TIMED_OUT);
    // A timeout of 0 tries once without waiting; the 10000 above allows ten milliseconds.
    EXPECT_EQ(BMessenger(looper).LockTargetWithTimeout(0), B_TIMED_OUT);
    looper->Release();
    EXPECT_EQ(looper->LockWithTimeout(B_INFINITE_TIMEOUT), B_OK);
    looper->Quit();
}

TEST(Looper, AMessengerToALooperThatQuitFailsSafely)
{
    std::atomic<bool> deleted{false};
    TestLooper* looper = new TestLooper(&deleted);
    RecordingHandler* handler = new RecordingHandler;
    looper->AddHandler(handler);
    looper->Run();
    BMessenger toLooper(looper);
    BMessenger toHandler(handler);
    ASSERT_TRUE(toLooper.IsValid());

    // QuitRequested agrees by default, so the looper deletes itself on its own thread. From here
    // on `looper` must not be used, only the messengers and the handler.
    ASSERT_EQ(toLooper.SendMessage(B_QUIT_REQUESTED), B_OK);
    ASSERT_TRUE(WaitFor([&] { return deleted.load(); }));

    EXPECT_FALSE(toLooper.IsValid());
    EXPECT_EQ(toLooper.SendMessage(kWork), B_BAD_PORT_ID);
    EXPECT_EQ(toHandler.SendMessage(kWork), B_BAD_PORT_ID);
    BMessage reply;
    // A synchronous send must fail as well, rather than wait for a reply that nobody can give.
    EXPECT_EQ(toLooper.SendMessage(kBarrier, &reply), B_BAD_PORT_ID);
    EXPECT_FALSE(toLooper.LockTarget());
    EXPECT_EQ(toHandler.LockTargetWithTimeout(1000), B_BAD_PORT_ID);
    // A pointer that is not null to begin with, so the null found below must have been written by
    // Target.
    BLooper* target = reinterpret_cast<BLooper*>(1);
    EXPECT_EQ(toHandler.Target(&target), nullptr);
    EXPECT_EQ(target, nullptr);
    // The handler outlives its looper and can no longer lock it.
    EXPECT_EQ(handler->Looper(), nullptr);
    EXPECT_FALSE(handler->LockLooper());
    delete handler;
}

TEST(Looper, LockLooperRacingAQuitNeverReachesTheDeletedLooper)
{
    // The outcome depends on timing, so the race is run twenty times with a fresh looper and
    // handler.
    for (int round = 0; round < 20; round++) {
        std::atomic<bool> deleted{false};
        TestLooper* looper = new TestLooper(&deleted);
        RecordingHandler* handler = new RecordingHandler;
        looper->AddHandler(handler);
        looper->Run();
        std::atomic<bool> stop{false};
        std::atomic<int> lockedAfterDeletion{0};
        std::vector<std::thread> lockers;
        for (int t = 0; t < 4; t++) {
            lockers.emplace_back([&] {
                while (!stop) {
                    // The short timeout brings each thread back to look at `stop`, even while the
                    // others keep the lock busy.
                    if (handler->LockLooperWithTimeout(1000) == B_OK) {
                        // Checked while the lock is held: a lock granted once deletion has begun
                        // is exactly what must not happen.
                        if (deleted)
                            lockedAfterDeletion++;
                        handler->UnlockLooper();
                    }
                }
            });
        }
        looper->PostMessage(B_QUIT_REQUESTED);
        ASSERT_TRUE(WaitFor([&] { return deleted.load(); }));
        stop = true;
        // The threads use the handler and the locals of this round by reference, so they must end
        // before the handler is deleted.
        for (auto& locker : lockers)
            locker.join();
        EXPECT_EQ(lockedAfterDeletion.load(), 0);
        EXPECT_FALSE(handler->LockLooper());
        delete handler;
    }
}

TEST(Looper, RemovedOrDeletedHandlersAreNeverDispatchedTo)
{
    TestLooper* looper = new TestLooper;
    RecordingHandler* removed = new RecordingHandler("removed");
    RecordingHandler* deleted = new RecordingHandler("deleted");
    RecordingHandler* kept = new RecordingHandler("kept");
    looper->AddHandler(removed);
    looper->AddHandler(deleted);
    looper->AddHandler(kept);
    looper->Run();

    // Queue messages for all three while holding the lock, then take two handlers away.
    ASSERT_TRUE(looper->Lock());
    // The looper needs its lock to dispatch, so these three messages are still queued when two of
    // their targets go.
    ASSERT_EQ(BMessenger(removed).SendMessage(kWork), B_OK);
    ASSERT_EQ(looper->PostMessage(kWork, deleted), B_OK);
    ASSERT_EQ(BMessenger(kept).SendMessage(kWork), B_OK);
    EXPECT_TRUE(looper->RemoveHandler(removed));
    EXPECT_FALSE(looper->RemoveHandler(removed));
    // Deleting a handler that is still attached also detaches it, which needs the looper's lock.
    // The count goes from four (the looper and three handlers) to two.
    delete deleted;
    EXPECT_EQ(looper->CountHandlers(), 2);  // the looper itself and `kept`
    looper->Unlock();

    // Sent to the looper itself, so it does not show up in the list of `kept`, which must hold the
    // one kWork only.
    Barrier(BMessenger(looper));
    EXPECT_TRUE(removed->Whats().empty());
    EXPECT_EQ(kept->Whats(), std::vector<uint32>{kWork});
    EXPECT_TRUE(kept->lockedWhenCalled.front());
    // Posting to a handler of another looper is refused.
    EXPECT_EQ(looper->PostMessage(kWork, removed), B_MISMATCHED_VALUES);
    delete removed;
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

TEST(Looper, MessagesGoToThePreferredHandlerUnlessAHandlerIsNamed)
{
    TestLooper* looper = new TestLooper;
    RecordingHandler* preferred = new RecordingHandler;
    looper->AddHandler(preferred);
    looper->SetPreferredHandler(preferred);
    looper->Run();
    // A null handler with a looper means whichever handler is preferred, here `preferred`.
    BMessenger toPreferred(nullptr, looper);
    ASSERT_EQ(toPreferred.SendMessage('pref'), B_OK);
    ASSERT_EQ(looper->PostMessage('pref'), B_OK);
    // Naming the looper bypasses the preferred handler. Had this or the next barrier gone to
    // `preferred`, its list would hold more than the two 'pref' entries.
    ASSERT_EQ(looper->PostMessage(kBarrier, looper), B_OK);  // the looper itself
    Barrier(BMessenger(looper, looper));
    EXPECT_EQ(preferred->Whats(), (std::vector<uint32>{'pref', 'pref'}));
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    delete preferred;
}

TEST(Looper, QuitOnItsOwnThreadDeletesItAndDropsTheRest)
{
    std::atomic<bool> deleted{false};
    TestLooper* looper = new TestLooper(&deleted);
    RecordingHandler* after = new RecordingHandler;
    looper->AddHandler(after);
    // Both messages are posted before Run, so their order is fixed: the looper quits on the first
    // and must never deliver the second.
    ASSERT_EQ(looper->PostMessage(kQuitHere), B_OK);
    ASSERT_EQ(looper->PostMessage(kWork, after), B_OK);
    looper->Run();
    ASSERT_TRUE(WaitFor([&] { return deleted.load(); }));
    EXPECT_TRUE(after->Whats().empty());
    delete after;
}

TEST(Looper, QuitFromAnotherThreadWaitsForTheLooperToGo)
{
    std::atomic<bool> deleted{false};
    TestLooper* looper = new TestLooper(&deleted);
    looper->Run();
    for (int i = 0; i < 100; i++)
        looper->PostMessage(kWork);
    ASSERT_TRUE(looper->Lock());
    // From another thread Quit returns only when the looper is gone, so the flag is checked
    // directly, with no WaitFor.
    looper->Quit();
    EXPECT_TRUE(deleted);
}

TEST(Looper, AnsweringNoToAQuitRequestKeepsItRunning)
{
    std::atomic<bool> deleted{false};
    TestLooper* looper = new TestLooper(&deleted);
    looper->agreeToQuit = false;
    looper->Run();
    BMessenger messenger(looper);
    BMessage reply;
    // The reply to a synchronous quit request carries the answer of QuitRequested in "result". The
    // variable below starts as true, so a false can only come from the reply.
    ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
    bool result = true;
    EXPECT_EQ(reply.FindBool("result", &result), B_OK);
    EXPECT_FALSE(result);
    EXPECT_EQ(looper->quitAsked.load(), 1);
    EXPECT_TRUE(messenger.IsValid());
    EXPECT_FALSE(deleted);
    ASSERT_TRUE(looper->Lock());
    // Quit does not ask, so it ends the looper although agreeToQuit is still false.
    looper->Quit();
}

namespace {

// Overrides dispatch, and uses the timed hook the way a window's pulse does.
class TimedLooper : public BLooper {
public:
    void DispatchMessage(BMessage* message, BHandler* handler) override
    {
        // No mutex guards this vector: the looper's thread appends while holding the looper's
        // lock, and the test reads under the same lock.
        dispatched.push_back({message->what, handler});
        BLooper::DispatchMessage(message, handler);
    }
    // Takes a point in time on the clock of system_time(), not a delay.
    void Arm(bigtime_t when) { SetWakeUpTime(when); }
    void WakeUpTimeReached() override
    {
        onThread = find_thread(nullptr) == Thread();
        locked = IsLocked();
        // Counted last, because the test waits for this counter and then reads the two flags set
        // above.
        wakeUps++;
    }
    std::vector<std::pair<uint32, BHandler*>> dispatched;
    std::atomic<int> wakeUps{0};
    std::atomic<bool> onThread{false};
    std::atomic<bool> locked{false};
};

}  // namespace

TEST(Looper, TheTimedHookRunsOnTheLoopersThreadWithTheLock)
{
    TimedLooper* looper = new TimedLooper;
    RecordingHandler* handler = new RecordingHandler;
    looper->AddHandler(handler);
    looper->Run();
    // 2000 microseconds, so the hook is due about two milliseconds from now.
    looper->Arm(system_time() + 2000);
    ASSERT_TRUE(WaitFor([&] { return looper->wakeUps.load() == 1; }));
    EXPECT_TRUE(looper->onThread);
    EXPECT_TRUE(looper->locked);

    looper->Arm(system_time() + 60000000);
    looper->Arm(B_INFINITE_TIMEOUT);  // cancelled: never fires
    looper->PostMessage('hndl', handler);
    Barrier(BMessenger(handler));
    ASSERT_TRUE(looper->Lock());
    EXPECT_EQ(looper->wakeUps.load(), 1);
    ASSERT_GE(looper->dispatched.size(), 1u);
    // The wake-up did not pass through DispatchMessage, so the first entry is 'hndl' and not
    // something from the timer.
    EXPECT_EQ(looper->dispatched[0].first, uint32('hndl'));
    EXPECT_EQ(looper->dispatched[0].second, handler);
    looper->Quit();
    delete handler;
}

TEST(Messenger, SynchronousRepliesAndWhatHappensWithoutOne)
{
    RecordingHandler* handler = new RecordingHandler;
    TestLooper* looper = RunWith(handler);

    BMessage reply;
    ASSERT_EQ(BMessenger(handler).SendMessage(kBarrier, &reply), B_OK);
    EXPECT_EQ(reply.what, uint32(B_REPLY));
    EXPECT_TRUE(reply.IsReply());
    // Nobody answers 'none': the sender learns it when the message is done with.
    ASSERT_EQ(BMessenger(handler).SendMessage('none', &reply), B_OK);
    // The send itself still returns B_OK; only the code of the reply tells that there was no
    // answer.
    EXPECT_EQ(reply.what, uint32(B_NO_REPLY));
    // The looper itself does not understand 'what': it says so.
    ASSERT_EQ(BMessenger(looper).SendMessage('what', &reply), B_OK);
    EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));

    // A reply timeout while the looper is busy.
    looper->PostMessage(kBlock);
    BMessage request(kBarrier);
    // Delivery may take forever, but the reply only 5000 microseconds. The looper sits in kBlock
    // ahead of this request, so it cannot answer in time.
    EXPECT_EQ(BMessenger(looper).SendMessage(&request, &reply, B_INFINITE_TIMEOUT, 5000),
        B_TIMED_OUT);
    // Needed before anything else is sent: the looper would otherwise stay blocked, and the later
    // Lock and Barrier would never return.
    looper->Release();

    // Waiting for itself would never end.
    struct SelfSender : BHandler {
        status_t result = B_OK;
        void MessageReceived(BMessage*) override
        {
            BMessage answer;
            // This runs on the looper's thread, the only one that could answer, so the send must
            // be refused instead of waiting.
            result = BMessenger(this).SendMessage('self', &answer);
        }
    } self;
    ASSERT_TRUE(looper->Lock());
    looper->AddHandler(&self);
    looper->Unlock();
    BMessenger(&self).SendMessage('go');
    // 'go' is queued ahead of the barrier, so `result` has been set when this returns.
    Barrier(BMessenger(looper));
    EXPECT_EQ(self.result, B_MESSAGE_TO_SELF);

    ASSERT_TRUE(looper->Lock());
    // `self` lives on the stack of this test, so it is taken out of the looper before the looper
    // quits. The heap handler is deleted after that.
    looper->RemoveHandler(&self);
    looper->Quit();
    delete handler;
}

TEST(Messenger, AsynchronousRepliesReachTheReplyHandler)
{
    TestLooper* looper = new TestLooper;
    RecordingHandler* asker = new RecordingHandler("asker");
    RecordingHandler* answerer = new RecordingHandler("answerer");
    looper->AddHandler(asker);
    looper->AddHandler(answerer);
    looper->Run();
    // The answerer replies to barriers; the reply goes to the asker.
    ASSERT_EQ(BMessenger(answerer).SendMessage(kBarrier, asker), B_OK);
    // The reply is a further message to the asker, sent while the barrier is being handled, so the
    // test polls for its arrival.
    ASSERT_TRUE(WaitFor([&] { return !asker->Whats().empty(); }));
    EXPECT_EQ(asker->Whats(), std::vector<uint32>{B_REPLY});
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    delete asker;
    delete answerer;
}

TEST(Messenger, ConstructionChecksItsTarget)
{
    TestLooper* looper = new TestLooper;
    RecordingHandler loose;
    status_t result = B_OK;
    BMessenger noLooper(&loose, nullptr, &result);
    EXPECT_EQ(result, B_BAD_HANDLER);
    EXPECT_FALSE(noLooper.IsValid());
    // A messenger that never had a valid target reports B_BAD_HANDLER, unlike one whose looper has
    // gone, which reports B_BAD_PORT_ID.
    EXPECT_EQ(noLooper.SendMessage(kWork), B_BAD_HANDLER);
    BMessenger nothing(static_cast<BHandler*>(nullptr), nullptr, &result);
    EXPECT_EQ(result, B_BAD_VALUE);

    TestLooper* other = new TestLooper;
    RecordingHandler* inOther = new RecordingHandler;
    other->AddHandler(inOther);
    // Both arguments are valid on their own, but the handler belongs to the other looper.
    BMessenger mismatched(inOther, looper, &result);
    EXPECT_EQ(result, B_BAD_HANDLER);
    BMessenger fine(inOther, other, &result);
    EXPECT_EQ(result, B_OK);
    BLooper* targetLooper = nullptr;
    EXPECT_EQ(fine.Target(&targetLooper), inOther);
    EXPECT_EQ(targetLooper, other);

    // No Lock is needed first: without a Run, this thread still holds the lock from construction.
    other->Quit();  // never ran: deleted at once
    EXPECT_FALSE(fine.IsValid());
    delete inOther;
    looper->Quit();
}

TEST(Invoker, SendsItsMessageToItsTarget)
{
    RecordingHandler* handler = new RecordingHandler;
    TestLooper* looper = RunWith(handler);

    BInvoker invoker;
    // There is no message yet, neither set nor passed in, so there is nothing to send.
    EXPECT_EQ(invoker.Invoke(), B_BAD_VALUE);
    invoker.SetMessage(new BMessage('inv1'));
    EXPECT_EQ(invoker.Command(), uint32('inv1'));
    EXPECT_EQ(invoker.SetTarget(handler), B_OK);
    BLooper* targetLooper = nullptr;
    EXPECT_EQ(invoker.Target(&targetLooper), handler);
    EXPECT_EQ(targetLooper, looper);
    EXPECT_EQ(invoker.Invoke(), B_OK);
    BMessage other('inv2');
    // The message passed in is sent in place of the invoker's own 'inv1'.
    EXPECT_EQ(invoker.Invoke(&other), B_OK);
    // The target is now the looper's preferred handler. None was set, so 'inv3' does not reach
    // `handler`, and its list stays at two entries.
    invoker.SetTarget(BMessenger(nullptr, looper));
    invoker.SetMessage(new BMessage('inv3'));
    EXPECT_EQ(invoker.Invoke(), B_OK);
    Barrier(BMessenger(looper));
    EXPECT_EQ(handler->Whats(), (std::vector<uint32>{'inv1', 'inv2'}));

    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    // The invoker outlives its target and gets an error back instead of reaching the deleted
    // looper.
    EXPECT_EQ(invoker.Invoke(), B_BAD_PORT_ID);
    delete handler;
}

TEST(Looper, AThreadKilledWhileWaitingInLockLooperNeverGetsTheLooper)
{
    // The icon view's case: its zoom thread waits for the window's lock, the window's thread
    // (holding the lock) kills it; once the lock is free the zoom thread must not get it.
    TestLooper* looper = new TestLooper;
    RecordingHandler* view = new RecordingHandler("view");
    looper->AddHandler(view);
    looper->Run();
    struct Zoom {
        RecordingHandler* view;
        // -1 means that the thread has not come back from LockLooper, 0 that it was refused the
        // lock, 1 that it got it.
        std::atomic<int> locked{-1};
    } zoom{view};
    ASSERT_TRUE(looper->Lock());
    // The lambda captures nothing, so that it converts to the plain function pointer spawn_thread
    // takes; `zoom` travels through the data pointer.
    thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            auto* z = static_cast<Zoom*>(data);
            bool locked = z->view->LockLooper();
            z->locked = locked ? 1 : 0;
            if (locked)
                z->view->UnlockLooper();
            return 0;
        },
        "draw", B_NORMAL_PRIORITY, &zoom);
    ASSERT_EQ(resume_thread(thread), B_OK);
    // Two requests are this thread's own hold and the spawned thread's wait. The kill must come
    // only once that thread is really waiting.
    ASSERT_TRUE(WaitFor([&] { return looper->CountLockRequests() == 2; }));
    ASSERT_EQ(kill_thread(thread), B_OK);
    // Unlocking after the kill makes the lock free for a waiter that is already marked to go,
    // which is the moment under test.
    looper->Unlock();
    // The killed thread still returns from LockLooper and stores its result. Waiting for that also
    // keeps `zoom`, a local, alive until the thread has written to it.
    ASSERT_TRUE(WaitFor([&] { return zoom.locked.load() != -1; }));
    EXPECT_EQ(zoom.locked.load(), 0);
    // The looper itself carries on.
    Barrier(BMessenger(looper));
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    delete view;
}

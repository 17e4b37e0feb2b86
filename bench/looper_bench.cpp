// PostMessage from one thread to a looper on another: messages delivered per second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include <app/Looper.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <kernel/OS.h>

namespace {

constexpr uint32 kCount = 'cnt ';

// Counts the kCount messages it handles. The count runs on the looper's thread while the benchmark
// thread reads it, hence the atomic; the release increment pairs with the acquire load in
// WaitUntil.
class CountingLooper : public BLooper {
public:
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kCount)
            received.fetch_add(1, std::memory_order_release);
    }
    std::atomic<int64_t> received{0};
};

// Spins, yielding the processor, until the count reaches the target. There is no timeout, so the
// target must not exceed the number of messages posted.
void WaitUntil(const std::atomic<int64_t>& counter, int64_t target)
{
    while (counter.load(std::memory_order_acquire) < target)
        std::this_thread::yield();
}

// Each iteration posts a batch and waits until the looper has handled all of it.
void BM_PostMessage(benchmark::State& state)
{
    CountingLooper* looper = new CountingLooper;
    looper->Run();
    const int64_t batch = state.range(0);
    BMessage message(kCount);
    message.AddInt32("index", 0);
    // Running total over all iterations, because the looper's count is never reset: with a batch
    // of 100 the second iteration waits for 200.
    int64_t sent = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; i++)
            looper->PostMessage(&message);
        sent += batch;
        WaitUntil(looper->received, sent);
    }
    state.SetItemsProcessed(sent);
    state.counters["msgs/s"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
    // Quit needs the looper locked and deletes it, which is why the looper comes from new and has
    // no delete here.
    looper->Lock();
    looper->Quit();
}
// The handling happens on another thread, so wall time is measured rather than the posting
// thread's CPU time.
BENCHMARK(BM_PostMessage)->Arg(1)->Arg(100)->Arg(10000)->UseRealTime();

void BM_MessengerSend(benchmark::State& state)
{
    CountingLooper* looper = new CountingLooper;
    looper->Run();
    BMessenger messenger(looper);
    const int64_t batch = state.range(0);
    int64_t sent = 0;
    for (auto _ : state) {
        // Sends a bare command code, without the "index" field that BM_PostMessage's message
        // carries.
        for (int64_t i = 0; i < batch; i++)
            messenger.SendMessage(kCount);
        sent += batch;
        WaitUntil(looper->received, sent);
    }
    state.counters["msgs/s"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
    looper->Lock();
    looper->Quit();
}
BENCHMARK(BM_MessengerSend)->Arg(10000)->UseRealTime();

// A synchronous round trip: send and wait for the reply.
class ReplyingLooper : public BLooper {
public:
    void MessageReceived(BMessage* message) override { message->SendReply(B_REPLY); }
};

void BM_SendAndWaitForReply(benchmark::State& state)
{
    ReplyingLooper* looper = new ReplyingLooper;
    looper->Run();
    BMessenger messenger(looper);
    for (auto _ : state) {
        BMessage reply;
        // Passing a reply message makes the send block until ReplyingLooper answers, so one
        // iteration is one round trip.
        messenger.SendMessage('ping', &reply);
        benchmark::DoNotOptimize(reply.what);
    }
    state.counters["round trips/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    looper->Lock();
    looper->Quit();
}
BENCHMARK(BM_SendAndWaitForReply)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

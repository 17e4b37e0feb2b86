// Threads and time of the kernel kit on std::thread: records live while a thread can be named;
// host threads are kept a while for the next spawn.
#include <kernel/OS.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

struct ThreadRecord {
    thread_id id = -1;
    std::string name;  // guarded by gMutex once the record is registered
    thread_func function = nullptr;
    void* data = nullptr;
    bool started = false;  // guarded by gMutex
    std::atomic<bool> killed{false};

    std::mutex mutex;  // guards ended, exitValue; the condition wakes snooze and waiters
    std::condition_variable changed;
    bool ended = false;
    status_t exitValue = B_OK;
};

// Never destroyed: detached threads may still be ending while the process exits.
std::mutex& gMutex = *new std::mutex;
auto& gThreads = *new std::unordered_map<thread_id, std::shared_ptr<ThreadRecord>>;
std::atomic<thread_id> gNextId{1};

thread_local thread_id tId = -1;
thread_local std::shared_ptr<ThreadRecord> tRecord;

std::shared_ptr<ThreadRecord> Lookup(thread_id id)
{
    auto it = gThreads.find(id);
    return it == gThreads.end() ? nullptr : it->second;
}

void RunThread(std::shared_ptr<ThreadRecord> record)
{
    tId = record->id;
    tRecord = record;
    std::string name;
    {
        // rename_thread may be changing it meanwhile.
        std::lock_guard<std::mutex> lock(gMutex);
        name = record->name;
    }
    // The host allows 15 characters in a thread's name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());

    status_t result = record->function(record->data);

    {
        std::lock_guard<std::mutex> lock(gMutex);
        gThreads.erase(record->id);
    }
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->ended = true;
        record->exitValue = result;
    }
    record->changed.notify_all();
    tRecord.reset();
    tId = -1;
}

// A host thread whose function returned waits a while for the next thread to run: the host
// starts a new thread behind the machine's busy ones (a millisecond, several under load) but
// runs a woken one at once, and the dock spawns a thread for each pointer move on an icon.
struct Worker {
    std::condition_variable wake;
    std::shared_ptr<ThreadRecord> next;  // guarded by gMutex
};
auto& gIdle = *new std::vector<Worker*>;  // guarded by gMutex
constexpr size_t kMaxIdle = 4;
constexpr auto kIdleTime = std::chrono::seconds(10);

void Work(std::shared_ptr<ThreadRecord> record)
{
    Worker self;
    while (record != nullptr) {
        RunThread(std::move(record));
        std::unique_lock<std::mutex> lock(gMutex);
        if (gIdle.size() >= kMaxIdle)
            return;
        gIdle.push_back(&self);
        // Named once it can be taken, so a name of "idle" says it is waiting.
        pthread_setname_np(pthread_self(), "idle");
        if (!self.wake.wait_for(lock, kIdleTime, [&] { return self.next != nullptr; })) {
            gIdle.erase(std::find(gIdle.begin(), gIdle.end(), &self));
            return;
        }
        record = std::move(self.next);
    }
}

// Starts a record's thread on an idle host thread, or a new one; gMutex must be held.
status_t StartLocked(const std::shared_ptr<ThreadRecord>& record)
{
    if (record->started)
        return B_BAD_THREAD_STATE;
    if (!gIdle.empty()) {
        Worker* worker = gIdle.back();
        gIdle.pop_back();
        worker->next = record;
        worker->wake.notify_one();
    } else {
        try {
            std::thread(Work, record).detach();
        } catch (const std::system_error&) {
            return B_NO_MORE_THREADS;
        }
    }
    record->started = true;
    return B_OK;
}

}  // namespace

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data)
{
    if (function == nullptr)
        return B_BAD_VALUE;
    auto record = std::make_shared<ThreadRecord>();
    record->id = gNextId++;
    record->name = name != nullptr ? std::string(name).substr(0, B_OS_NAME_LENGTH - 1) : "";
    record->function = function;
    record->data = data;
    std::lock_guard<std::mutex> lock(gMutex);
    gThreads.emplace(record->id, record);
    return record->id;
}

status_t resume_thread(thread_id thread)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto record = Lookup(thread);
    if (record == nullptr)
        return B_BAD_THREAD_ID;
    return StartLocked(record);
}

status_t kill_thread(thread_id thread)
{
    std::shared_ptr<ThreadRecord> record;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        record = Lookup(thread);
        if (record == nullptr)
            return B_BAD_THREAD_ID;
        if (!record->started) {
            // Never ran: it never will.
            gThreads.erase(thread);
            return B_OK;
        }
    }
    record->killed = true;
    {
        // Taking the mutex orders the flag before a sleeper's next check.
        std::lock_guard<std::mutex> lock(record->mutex);
    }
    record->changed.notify_all();
    return B_OK;
}

bool thread_was_killed(void)
{
    return tRecord != nullptr && tRecord->killed;
}

status_t wait_for_thread(thread_id thread, status_t* exitValue)
{
    if (thread == find_thread(nullptr))
        return B_BAD_THREAD_ID;
    std::shared_ptr<ThreadRecord> record;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        record = Lookup(thread);
        if (record == nullptr)
            return B_BAD_THREAD_ID;
        if (!record->started) {
            status_t status = StartLocked(record);
            if (status != B_OK)
                return status;
        }
    }
    std::unique_lock<std::mutex> lock(record->mutex);
    record->changed.wait(lock, [&] { return record->ended; });
    if (exitValue != nullptr)
        *exitValue = record->exitValue;
    return B_OK;
}

thread_id find_thread(const char* name)
{
    if (name == nullptr) {
        if (tId < 0)
            tId = gNextId++;
        return tId;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& [id, record] : gThreads) {
        if (record->name == name)
            return id;
    }
    return B_NAME_NOT_FOUND;
}

status_t rename_thread(thread_id thread, const char* name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(gMutex);
    auto record = Lookup(thread);
    if (record == nullptr)
        return B_BAD_THREAD_ID;
    record->name = std::string(name).substr(0, B_OS_NAME_LENGTH - 1);
    return B_OK;
}

status_t snooze_until(bigtime_t time, int timeBase)
{
    if (timeBase != B_SYSTEM_TIMEBASE)
        return B_BAD_VALUE;
    // The clock counts nanoseconds: later deadlines would overflow it, and mean "forever".
    const bool forever = time >= B_INFINITE_TIMEOUT / 2000;
    auto deadline =
        std::chrono::steady_clock::time_point(std::chrono::microseconds(forever ? 0 : time));
    std::shared_ptr<ThreadRecord> record = tRecord;
    if (record == nullptr) {
        // A thread of the host's own cannot be killed, so it simply sleeps.
        while (forever)
            std::this_thread::sleep_for(std::chrono::hours(24));
        std::this_thread::sleep_until(deadline);
        return B_OK;
    }
    auto killed = [&] { return record->killed.load(); };
    std::unique_lock<std::mutex> lock(record->mutex);
    if (forever) {
        record->changed.wait(lock, killed);
        return B_INTERRUPTED;
    }
    if (record->changed.wait_until(lock, deadline, killed))
        return B_INTERRUPTED;
    return B_OK;
}

status_t snooze(bigtime_t microseconds)
{
    if (microseconds <= 0)
        return thread_was_killed() ? B_INTERRUPTED : B_OK;
    bigtime_t now = system_time();
    bigtime_t until = microseconds > B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT
                                                              : now + microseconds;
    return snooze_until(until, B_SYSTEM_TIMEBASE);
}

bigtime_t system_time(void)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

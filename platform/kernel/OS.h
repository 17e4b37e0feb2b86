// Threads, time and the scheduling constants of the kernel kit, on POSIX threads.
#pragma once

#include <support/SupportDefs.h>

typedef int32 thread_id;
typedef int32 team_id;
typedef int32 (*thread_func)(void* data);

#define B_OS_NAME_LENGTH 32
#define B_INFINITE_TIMEOUT ((bigtime_t)0x7fffffffffffffffLL)

// Priorities are accepted for compatibility; every thread runs at the host's normal priority.
enum {
    B_IDLE_PRIORITY = 0,
    B_LOWEST_ACTIVE_PRIORITY = 1,
    B_LOW_PRIORITY = 5,
    B_NORMAL_PRIORITY = 10,
    B_DISPLAY_PRIORITY = 15,
    B_URGENT_DISPLAY_PRIORITY = 20,
    B_REAL_TIME_DISPLAY_PRIORITY = 100,
    B_URGENT_PRIORITY = 110,
    B_REAL_TIME_PRIORITY = 120
};

// Makes a thread that has not started yet; resume_thread starts it. Its record is freed when the
// function returns (or when it is killed before it started). Returns the id, or an error code.
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);

// Starts a thread made by spawn_thread. B_BAD_THREAD_STATE if it already runs,
// B_BAD_THREAD_ID if it is unknown, ended or killed.
status_t resume_thread(thread_id thread);

// A thread cannot be stopped safely from outside in C++, so "killing" works like this:
// - a thread that has not started yet never runs; its record is freed at once;
// - a running thread is marked killed: thread_was_killed() answers true on it, its snooze
//   returns B_INTERRUPTED at once, and it can no longer acquire any BLocker (or looper lock),
//   even one it is waiting for right now; it ends when its function returns.
// Killing an ended or unknown thread does nothing and returns B_BAD_THREAD_ID.
status_t kill_thread(thread_id thread);

// True when the calling thread has been marked killed by kill_thread.
bool thread_was_killed(void);

// Waits until the thread has ended and gives the function's result. A thread that has already
// ended and been freed is unknown: B_BAD_THREAD_ID. Waiting on a thread that was never resumed
// starts it, as the classic kernel does. A thread cannot wait for itself (B_BAD_THREAD_ID).
status_t wait_for_thread(thread_id thread, status_t* exitValue);

// The calling thread's id (any thread, spawned here or not) for NULL, else the id of a live
// spawned thread with that name, or B_NAME_NOT_FOUND.
thread_id find_thread(const char* name);

// Renames a live spawned thread.
status_t rename_thread(thread_id thread, const char* name);

// Sleeps for the given number of microseconds. B_INTERRUPTED when the thread is killed.
status_t snooze(bigtime_t microseconds);
// Sleeps until the given system_time().
status_t snooze_until(bigtime_t time, int timeBase);

#define B_SYSTEM_TIMEBASE 0

// Microseconds since an arbitrary start, monotonic.
bigtime_t system_time(void);

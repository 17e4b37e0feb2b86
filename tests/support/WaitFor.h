// The tests' one wait: polls a condition until it holds or a deadline passes, so no test sleeps
// for a guessed time.
#pragma once

#include <chrono>
#include <functional>

// Answers whether `condition` held before `timeout` passed.
bool WaitFor(const std::function<bool()>& condition,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

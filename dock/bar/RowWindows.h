// Safe access to the icon windows of the bar's row from any thread: the list is read under the
// row's lock into messengers, and each window is then locked through its messenger,
// which fails cleanly for a window that has gone in between.
#pragma once

#include <app/Messenger.h>

#include <vector>

namespace row {

// The bar's row, left to right, as messengers.
std::vector<BMessenger> Snapshot();

// Runs f on the window with its lock held; false when the window has gone.
template <typename F>
bool WithWindow(const BMessenger& messenger, F&& f);

}  // namespace row

#include <dock/icons/VuvezWindow.h>

template <typename F>
bool row::WithWindow(const BMessenger& messenger, F&& f)
{
    if (!messenger.LockTarget())
        return false;
    BLooper* looper = nullptr;
    messenger.Target(&looper);
    f(static_cast<VuvezWindow*>(looper));
    looper->Unlock();
    return true;
}

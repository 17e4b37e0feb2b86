// A borderless test window that records the messages the code under test sends it (codes starting
// with 'c', and B_CANCEL), for the control, menu, alert and file panel tests.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <interface/Window.h>

#include "support/AppHarness.h"


class RecordingWindow : public BWindow {
public:
    RecordingWindow(BRect frame, const char* title)
        : BWindow(frame, title, B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if ((message->what >> 24) != 'c' && message->what != B_CANCEL) {
            BWindow::MessageReceived(message);
            return;
        }
        std::lock_guard<std::mutex> guard(fLock);
        fReceived.push_back(*message);
    }

    std::vector<BMessage> Messages()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fReceived;
    }

    std::vector<uint32> Codes()
    {
        std::vector<uint32> codes;
        for (const BMessage& received : Messages())
            codes.push_back(received.what);
        return codes;
    }

    // Waits until `count` messages have arrived (false after the deadline).
    bool WaitForCount(size_t count)
    {
        return WaitFor([&] { return Messages().size() >= count; });
    }

    // "be:value" of the message at `index`; -1 when it has none.
    int32 ValueAt(size_t index)
    {
        int32 value = -1;
        std::vector<BMessage> messages = Messages();
        if (index < messages.size())
            messages[index].FindInt32("be:value", &value);
        return value;
    }

private:
    std::mutex fLock;
    std::vector<BMessage> fReceived;
};

// Buttons and radio buttons driven by real pointer and key events on a private X server.
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <app/Message.h>
#include <interface/Box.h>
#include <interface/Button.h>
#include <interface/RadioButton.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/RecordingWindow.h"
#include "support/XClient.h"

namespace {

constexpr uint32 kA = B_FOUR_CHAR('c', 'B', 't', 'A');
constexpr uint32 kB = B_FOUR_CHAR('c', 'B', 't', 'B');
constexpr uint32 kFront = B_FOUR_CHAR('c', 'A', 'O', 'T');
constexpr uint32 kBack = B_FOUR_CHAR('c', 'N', 'A', 'T');

constexpr float kLeft = 100;
constexpr float kTop = 100;

// The centre of a view's frame (in the window) on the screen.
void PointAt(XClient& x, BRect frame)
{
    x.MovePointer(int(kLeft + (frame.left + frame.right) / 2),
        int(kTop + (frame.top + frame.bottom) / 2));
}

void ClickAt(XClient& x, BRect frame)
{
    PointAt(x, frame);
    x.Click(1);
}

// Pixels of the keyboard focus mark's blue within a view's frame (in the window) on the screen.
int FocusMarkPixels(XClient& x, BRect frame)
{
    int count = 0;
    for (int y = int(kTop + frame.top); y <= int(kTop + frame.bottom); y++)
        for (int column = int(kLeft + frame.left); column <= int(kLeft + frame.right); column++)
            count += x.PixelAt(column, y) == 0x0000e5;
    return count;
}

}  // namespace

using ControlButton = DisplayTest;

TEST_F(ControlButton, OneMessagePerClickOrKeyAndNoneWhenReleasedOutsideOrDisabled)
{
    Run([&] {
        XClient x;
        auto window = new RecordingWindow(BRect(kLeft, kTop, kLeft + 199, kTop + 99), "buttons");
        const BRect frameA(10, 10, 90, 33);
        const BRect frameB(100, 10, 180, 33);
        auto a = new BButton(frameA, "a", "Alpha", new BMessage(kA));
        auto b = new BButton(frameB, "b", "Beta", new BMessage(kB));
        window->AddChild(a);
        window->AddChild(b);
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));

        // A click on each: one message each, in order (B's arrival proves A sent only one).
        ClickAt(x, frameA);
        ClickAt(x, frameB);
        ASSERT_TRUE(window->WaitForCount(2));
        EXPECT_EQ(window->Codes(), (std::vector<uint32>{kA, kB}));
        // The focus followed the clicks: only B shows the focus mark now.
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(FocusMarkPixels(x, frameA), 0);
        EXPECT_GT(FocusMarkPixels(x, frameB), 0);

        // Pressed on A, released outside it: nothing; B then proves the queue has moved on.
        PointAt(x, frameA);
        x.Press(1);
        x.MovePointer(int(kLeft + 50), int(kTop + 80));
        x.Release(1);
        ClickAt(x, frameB);
        ASSERT_TRUE(window->WaitForCount(3));
        EXPECT_EQ(window->Codes(), (std::vector<uint32>{kA, kB, kB}));

        // Keyboard: B has the focus from its click; Space presses it, Tab moves to A, Enter
        // presses A.
        x.Key(x.KeycodeOf(XK_space));
        x.Key(x.KeycodeOf(XK_Tab));
        x.Key(x.KeycodeOf(XK_Return));
        ASSERT_TRUE(window->WaitForCount(5));
        EXPECT_EQ(window->Codes(), (std::vector<uint32>{kA, kB, kB, kB, kA}));

        // A disabled button ignores the click.
        ASSERT_TRUE(window->Lock());
        a->SetEnabled(false);
        window->Unlock();
        ClickAt(x, frameA);
        ClickAt(x, frameB);
        ASSERT_TRUE(window->WaitForCount(6));
        EXPECT_EQ(window->Codes(), (std::vector<uint32>{kA, kB, kB, kB, kA, kB}));
        EXPECT_EQ(a->Value(), B_CONTROL_OFF);
    });
}

using ControlRadioButton = DisplayTest;

TEST_F(ControlRadioButton, ExclusiveWithinTheirParentAndSettingAValueSendsNothing)
{
    Run([&] {
        XClient x;
        auto window = new RecordingWindow(BRect(kLeft, kTop, kLeft + 199, kTop + 99), "radios");
        // Two radio buttons in a box, as the preferences window has them, and one outside it
        // that is not part of their set.
        auto box = new BBox(BRect(5, 5, 160, 70), "Feel");
        box->SetLabel("Feel");
        window->AddChild(box);
        const BRect frontFrame(5, 15, 150, 30);
        const BRect backFrame(5, 45, 150, 60);
        auto front = new BRadioButton(frontFrame, "front", "Always Front", new BMessage(kFront));
        auto back = new BRadioButton(backFrame, "back", "Send to Background", new BMessage(kBack));
        box->AddChild(front);
        box->AddChild(back);
        auto other = new BRadioButton(BRect(5, 75, 150, 90), "other", "Other", NULL);
        window->AddChild(other);
        other->SetValue(B_CONTROL_ON);
        front->SetValue(B_CONTROL_ON);
        EXPECT_EQ(back->Value(), B_CONTROL_OFF);
        EXPECT_EQ(other->Value(), B_CONTROL_ON);
        back->SetValue(B_CONTROL_ON);
        EXPECT_EQ(front->Value(), B_CONTROL_OFF);
        EXPECT_EQ(other->Value(), B_CONTROL_ON);
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));

        // Box coordinates are inside the box at (5, 5) of the window.
        const BRect frontOnWindow = BRect(frontFrame).OffsetBy(5, 5);
        const BRect backOnWindow = BRect(backFrame).OffsetBy(5, 5);

        // Clicking the one that is on sends nothing; clicking the other turns it on, turns the
        // first off and sends once. The first message to arrive is that second click's.
        ClickAt(x, backOnWindow);
        ClickAt(x, frontOnWindow);
        ASSERT_TRUE(window->WaitForCount(1));
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(window->Codes(), (std::vector<uint32>{kFront}));
        EXPECT_EQ(front->Value(), B_CONTROL_ON);
        EXPECT_EQ(back->Value(), B_CONTROL_OFF);
        EXPECT_EQ(window->ValueAt(0), B_CONTROL_ON);

        ClickAt(x, backOnWindow);
        ASSERT_TRUE(window->WaitForCount(2));
        EXPECT_EQ(window->Codes(), (std::vector<uint32>{kFront, kBack}));
        EXPECT_EQ(front->Value(), B_CONTROL_OFF);
        EXPECT_EQ(back->Value(), B_CONTROL_ON);
        EXPECT_EQ(other->Value(), B_CONTROL_ON);
    });
}

// The slider under real pointer drags and arrow keys, and a DrawThumb override on screen.
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <app/Message.h>
#include <interface/Slider.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/RecordingWindow.h"
#include "support/XClient.h"

namespace {

constexpr uint32 kCommit = B_FOUR_CHAR('c', 'I', 'S', 'i');
constexpr uint32 kModified = B_FOUR_CHAR('c', 'M', 'o', 'd');
constexpr rgb_color kThumbPaint = {10, 200, 30, 255};

// A slider whose thumb is a plain green block.
class GreenThumbSlider : public BSlider {
public:
    using BSlider::BSlider;

    void DrawThumb() override
    {
        OffscreenView()->SetHighColor(kThumbPaint);
        OffscreenView()->FillRect(ThumbFrame());
    }
};

struct SliderWindow {
    RecordingWindow* window;
    BSlider* slider;
};

// The preferences window's icon-size slider: 72 to 128, steps of 4, "Low" and "High", at 100.
template <class Slider>
SliderWindow MakeSliderWindow(const char* title)
{
    auto window = new RecordingWindow(BRect(100, 100, 299, 199), title);
    auto slider = new Slider(BRect(5, 10, 150, 25), "", NULL, new BMessage(kCommit), 72, 128);
    slider->SetKeyIncrementValue(4);
    slider->SetLimitLabels("Low", "High");
    const rgb_color red = {255, 0, 0, 255};
    slider->UseFillColor(true, &red);
    window->AddChild(slider);
    slider->SetValue(100);
    window->Show();
    return SliderWindow{window, slider};
}

BRect ThumbOnScreen(SliderWindow s)
{
    EXPECT_TRUE(s.window->Lock());
    const BRect thumb = s.slider->ConvertToScreen(s.slider->ThumbFrame());
    s.window->Unlock();
    return thumb;
}

BPoint ThumbCentreOnScreen(SliderWindow s)
{
    const BRect thumb = ThumbOnScreen(s);
    return BPoint((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
}

uint32_t Rgb(rgb_color c)
{
    return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
}

}  // namespace

using ControlSlider = DisplayTest;

TEST_F(ControlSlider, DragSendsOneMessageOnReleaseAndArrowKeysOneEach)
{
    Run([&] {
        XClient x;
        SliderWindow s = MakeSliderWindow<BSlider>("slider");
        ASSERT_TRUE(AppHarness::Barrier(s.window));

        // Drag the thumb to the right in steps: the value follows, nothing is sent until the
        // button is released, then exactly one message with the final value.
        const BPoint start = ThumbCentreOnScreen(s);
        x.MovePointer(int(start.x), int(start.y));
        x.Press(1);
        for (int dx = 10; dx <= 30; dx += 10) {
            const int32 before = s.slider->Value();
            x.MovePointer(int(start.x) + dx, int(start.y));
            ASSERT_TRUE(WaitFor([&] { return s.slider->Value() > before; })) << "at +" << dx;
        }
        ASSERT_TRUE(AppHarness::Barrier(s.window));
        EXPECT_TRUE(s.window->Messages().empty());
        x.Release(1);
        ASSERT_TRUE(s.window->WaitForCount(1));
        const int32 dragged = s.slider->Value();
        EXPECT_GT(dragged, 100);
        EXPECT_EQ(s.window->Codes(), (std::vector<uint32>{kCommit}));
        EXPECT_EQ(s.window->ValueAt(0), dragged);

        // The press gave the slider the keyboard: each arrow key is one step and one message.
        x.Key(x.KeycodeOf(XK_Right));
        x.Key(x.KeycodeOf(XK_Left));
        x.Key(x.KeycodeOf(XK_Left));
        ASSERT_TRUE(s.window->WaitForCount(4));
        EXPECT_EQ(s.window->ValueAt(1), dragged + 4);
        EXPECT_EQ(s.window->ValueAt(2), dragged);
        EXPECT_EQ(s.window->ValueAt(3), dragged - 4);

        // At the maximum a step up changes nothing and sends nothing; the step down after it
        // is the next message.
        ASSERT_TRUE(s.window->Lock());
        s.slider->SetValue(500);
        EXPECT_EQ(s.slider->Value(), 128);
        s.window->Unlock();
        x.Key(x.KeycodeOf(XK_Right));
        x.Key(x.KeycodeOf(XK_Left));
        ASSERT_TRUE(s.window->WaitForCount(5));
        ASSERT_TRUE(AppHarness::Barrier(s.window));
        EXPECT_EQ(s.window->Messages().size(), 5u);
        EXPECT_EQ(s.window->ValueAt(4), 124);
    });
}

TEST_F(ControlSlider, ModificationMessageGoesOutWhileDraggingAndTheCommitLast)
{
    Run([&] {
        XClient x;
        SliderWindow s = MakeSliderWindow<BSlider>("slider");
        ASSERT_TRUE(s.window->Lock());
        s.slider->SetModificationMessage(new BMessage(kModified));
        s.window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(s.window));

        const BPoint start = ThumbCentreOnScreen(s);
        x.MovePointer(int(start.x), int(start.y));
        x.Press(1);
        x.MovePointer(int(start.x) - 15, int(start.y));
        ASSERT_TRUE(s.window->WaitForCount(1));
        x.MovePointer(int(start.x) - 30, int(start.y));
        ASSERT_TRUE(s.window->WaitForCount(2));
        x.Release(1);
        ASSERT_TRUE(s.window->WaitForCount(3));
        ASSERT_TRUE(AppHarness::Barrier(s.window));

        const std::vector<uint32> codes = s.window->Codes();
        ASSERT_EQ(codes, (std::vector<uint32>{kModified, kModified, kCommit}));
        EXPECT_GT(s.window->ValueAt(0), s.window->ValueAt(1));
        EXPECT_EQ(s.window->ValueAt(1), s.window->ValueAt(2));
        EXPECT_EQ(s.window->ValueAt(2), s.slider->Value());
    });
}

TEST_F(ControlSlider, DrawThumbOverrideReplacesTheThumbOnScreen)
{
    Run([&] {
        XClient x;
        SliderWindow plain = MakeSliderWindow<BSlider>("plain");
        SliderWindow green = MakeSliderWindow<GreenThumbSlider>("green");
        ASSERT_TRUE(green.window->Lock());
        green.window->MoveTo(100, 300);
        green.window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(plain.window));
        ASSERT_TRUE(AppHarness::Barrier(green.window));

        auto countPaint = [&](BRect area) {
            int painted = 0;
            for (int y = int(area.top); y <= int(area.bottom); y++)
                for (int px = int(area.left); px <= int(area.right); px++)
                    painted += x.PixelAt(px, y) == Rgb(kThumbPaint);
            return painted;
        };

        // The override paints every pixel of the thumb frame and nothing of the classic thumb
        // shows; the plain slider has no such pixel.
        BRect thumb = ThumbOnScreen(green);
        const int area = int((thumb.Width() + 1) * (thumb.Height() + 1));
        // The frames drawn after the moves may still be on their way to the X server.
        EXPECT_TRUE(WaitFor([&] { return countPaint(thumb) == area; }))
            << countPaint(thumb) << " of " << area;
        EXPECT_EQ(countPaint(ThumbOnScreen(plain)), 0);

        // The override follows the value: after a change the old place shows the bar again.
        ASSERT_TRUE(green.window->Lock());
        green.slider->SetValue(72);
        green.window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(green.window));
        const BRect moved = ThumbOnScreen(green);
        EXPECT_LT(moved.left, thumb.left);
        EXPECT_EQ(countPaint(moved), area);
        EXPECT_EQ(countPaint(BRect(moved.right + 1, thumb.top, thumb.right, thumb.bottom)), 0);
    });
}

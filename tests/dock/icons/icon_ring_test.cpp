// A ring-shaped icon (the icon theme's optical disc, a ring with a hole at its centre) in the real
// dock: it shows only the ring but takes the pointer over its whole frame, so a still pointer
// anywhere on it grows it once and it then holds still, and a secondary click in the hole opens
// the icon's menu instead of reaching the desktop behind it.
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/IconsScreen.h>
#include <support/TempHome.h>
#include <support/WaitFor.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

const char* const kRing = "/usr/share/icons/Adwaita/48x48/devices/media-optical.png";
constexpr int kAwayX = 900, kAwayY = 100;


// One ring icon at 100 and 150 in the real dock, and its native window at rest.
class RingIcon : public ::testing::Test {
protected:
    TempHome home;
    XServer server;
    std::unique_ptr<DockProcess> dock;
    std::unique_ptr<XClient> x;
    xcb_window_t icon = 0;
    XBox rest, zoomed;
    icons::Opacity ring;

    void SetUp() override
    {
        ring = icons::ReadOpacity(kRing);
        ASSERT_EQ(ring.width, 48) << kRing << " is missing (adwaita-icon-theme)";
        dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", kRing}}));
        x = std::make_unique<XClient>();
        x->MovePointer(kAwayX, kAwayY);
        dock = std::make_unique<DockProcess>(server.Display());
        // The only window of 101 by 101 pixels: the icon at rest.
        ASSERT_TRUE(WaitFor(
            [&] {
                for (xcb_window_t window : x->Stacking()) {
                    const XBox box = x->Geometry(window);
                    if (x->IsViewable(window) && box.width == 101 && box.height == 101) {
                        icon = window;
                        rest = box;
                    }
                }
                return icon != 0;
            },
            std::chrono::milliseconds(10000)));
        zoomed = icons::FloatingBox(BRect(float(rest.x - 25), float(rest.y - 25),
            float(rest.x + rest.width + 24), float(rest.y + rest.height + 24)));
    }

    bool OpaqueAtRest(int px, int py) const
    {
        return icons::Stretched(ring, rest.width, rest.height)[size_t(py * rest.width + px)];
    }
    bool OpaqueZoomed(int px, int py) const
    {
        const int size = rest.width + 50;
        return icons::Stretched(ring, size, size)[size_t((py + 25) * size + px + 25)];
    }
};

TEST_F(RingIcon, AStillPointerAnywhereOnItsFrameGrowsItOnceAndItHoldsStill)
{
    // The first ring pixel right of the centre.
    int innerRing = 50;
    while (innerRing < rest.width - 1 && !OpaqueAtRest(innerRing, 50))
        innerRing++;
    struct Spot {
        const char* what;
        int px, py;  // in the resting icon
        bool opaqueAtRest, opaqueZoomed;
    } const spots[] = {
        {"the hole", 50, 50, false, false},
        // The pointer there went back and forth between the icon and the desktop.
        {"the ring, a hole once grown", innerRing, 50, true, false},
        {"a corner outside the ring", 3, 3, false, false},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.what);
        ASSERT_EQ(OpaqueAtRest(spot.px, spot.py), spot.opaqueAtRest);
        ASSERT_EQ(OpaqueZoomed(spot.px, spot.py), spot.opaqueZoomed);
        x->MovePointer(kAwayX, kAwayY);
        ASSERT_NE(icons::WaitForWindowAt(*x, rest), 0u) << "not back at rest";

        x->MovePointer(rest.x + spot.px, rest.y + spot.py);
        ASSERT_NE(icons::WaitForWindowAt(*x, zoomed), 0u) << "the still pointer did not grow it";
        // From now on every change of the window's geometry is counted, over two pulses.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x->Connection(), icon, XCB_CW_EVENT_MASK, &mask);
        x->Sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(x->Connection()))
            free(event);
        const int pulses = icons::Pulses(*dock);
        ASSERT_TRUE(WaitFor([&] { return icons::Pulses(*dock) >= pulses + 2; }));
        x->Sync();
        // Raising the icon when it becomes active changes only its stacking.
        int changes = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(x->Connection())) {
            if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                changes += XBox{c->x, c->y, c->width, c->height} == zoomed ? 0 : 1;
            }
            free(event);
        }
        EXPECT_EQ(changes, 0) << "the icon moved under a still pointer";
        EXPECT_EQ(x->Geometry(icon), zoomed);
        const uint32_t none = 0;
        xcb_change_window_attributes(x->Connection(), icon, XCB_CW_EVENT_MASK, &none);
    }
}

TEST_F(RingIcon, ASecondaryClickInTheHoleOpensTheIconsMenu)
{
    ASSERT_FALSE(OpaqueAtRest(50, 50));
    const int px = rest.x + 50, py = rest.y + 50;
    x->MovePointer(px, py);
    ASSERT_NE(icons::WaitForWindowAt(*x, zoomed), 0u);
    x->Click(3);
    x->Sync();
    // The menu, open, holds the pointer; the fixture ends the dock with it.
    EXPECT_TRUE(WaitFor([&] { return icons::MenuWindowAt(*x, px, py) != 0; }))
        << "no menu at the pointer";
    EXPECT_TRUE(WaitFor([&] { return icons::PointerGrabbedElsewhere(*x); }));
}

}  // namespace

// The real dock on the desktops people run: a bare X server, openbox, xfwm4 with and without its
// compositor, fluxbox, GNOME's compositor as a Wayland session with its XWayland, on one monitor
// and on two with the primary one right of the other, and KDE's compositor likewise on one. On
// each: the start-up figures and the row (relative to the primary monitor), what the window
// manager makes of the dock's windows, a hover with its tab (the grown icon a utility window, not
// a dock's), a click that launches, the icon menu at the pointer, the preferences window on the
// current workspace, and a quit that saves.
#include <support/AppHarness.h>
#include <support/Desktop.h>
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/IconsScreen.h>
#include <support/StandIns.h>
#include <support/TempHome.h>
#include <support/XClient.h>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

const DesktopKind kDesktops[] = {
    {"Bare", {}, {}},
    {"Openbox", {"openbox", "--sm-disable"}, {}},
    {"Xfwm4", {"xfwm4", "--compositor=off", "--sm-client-disable"}, {}},
    {"Xfwm4Compositing", {"xfwm4", "--compositor=on", "--sm-client-disable"}, {}},
    {"Fluxbox", {"fluxbox"}, {}},
    {"Mutter", {}, {"1024x768"}},
    {"MutterTwoMonitors", {}, {"800x600", "1024x768"}, 1},
    {"KWin", {}, {}, 0, true},
};

// Platform coordinates on the primary monitor, as root pixels.
struct Monitor {
    XBox box;
    XBox At(const XBox& local) const
    {
        return {box.x + local.x, box.y + local.y, local.width, local.height};
    }
};

// The bar at rest and the row of three icons at 100/150 as start-up adds them on a 1024x768
// screen: frames from 361.5, 461 and 561 (each new icon starts at the last one's whole right edge).
const XBox kBar = {0, 617, 71, 151};
const XBox kRow[] = {{362, 632, 101, 101}, {461, 632, 101, 101}, {561, 632, 101, 101}};
// The same row after a full layout (a workspace or screen change): from 361.5, 461.5, 561.5.
const std::vector<XBox> kLaidOutRow = {
    {362, 632, 101, 101}, {462, 632, 101, 101}, {562, 632, 101, 101}};
const int kSettingsY = 716, kCloseY = 746, kButtonX = 30;

bool Has(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom)
{
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// Waits until the viewable windows titled "Vuvez" are the bar and the row at these places on
// the monitor (top-left corners); on failure, says where they were.
::testing::AssertionResult Standing(XClient& x, const Monitor& on, const XBox& bar,
    const std::vector<XBox>& row)
{
    std::set<std::pair<int, int>> wanted = {{on.At(bar).x, on.At(bar).y}}, seen;
    for (const XBox& box : row)
        wanted.insert({on.At(box).x, on.At(box).y});
    const bool found = WaitFor(
        [&] {
            seen.clear();
            for (xcb_window_t window : x.FindWindows("Vuvez"))
                if (x.IsViewable(window))
                    seen.insert({x.InputBox(window).x, x.InputBox(window).y});
            return seen == wanted;
        },
        std::chrono::milliseconds(15000));
    if (found)
        return ::testing::AssertionSuccess();
    auto result = ::testing::AssertionFailure() << "windows at";
    for (const auto& [left, top] : seen)
        result << " (" << left << ", " << top << ")";
    return result;
}

// Waits until X has the pointer in a window rather than on the root, so that a click reaches the
// window there. Under kwin's XWayland X had it on the root for a moment as a zoomed icon's
// stand-in took over from its window (XWayland places the pointer only in the surface kwin's own
// pointer is in, and kwin moves that from one to the other): a click then reached no window.
bool PointerOnAWindow(XClient& x)
{
    return WaitFor([&] { return x.PointerChild() != 0; });
}

class DockOnDesktop : public ::testing::TestWithParam<DesktopKind> {
protected:
    void SetUp() override
    {
        record = home.Path() + "/record";
        std::filesystem::create_directory(record);
        target = home.Path() + "/Target Folder";
        std::filesystem::create_directory(target);
        XClient x;
        monitor.box = x.PrimaryMonitor();
    }

    // Three icons at 100/150: a shaped disc, an opaque square with the folder as its target, and
    // another disc.
    void WriteRow(bool front)
    {
        const std::string a = dockfiles::MakeImage(home.Path() + "/a.png", 48, 48);
        const std::string b = dockfiles::MakeImage(home.Path() + "/b.png", 200, 200, true);
        const std::string c = dockfiles::MakeImage(home.Path() + "/c.png", 64, 64);
        dockfiles::WriteSettings(dockfiles::Settings(100, 150, front,
            {{"/bin", a}, {target, b}, {"", c}}));
    }

    // Waits until the bar and the three icons stand where they belong; false after a deadline.
    ::testing::AssertionResult WaitForTheRow(XClient& x)
    {
        return Standing(x, monitor, kBar, {std::begin(kRow), std::end(kRow)});
    }

    void Click(XClient& x, int px, int py)
    {
        x.MovePointer(px, py);
        x.Click(1);
        x.Sync();
    }

    // "Close" on the bar, and the dock's end with status 0.
    void CloseWithThePointer(XClient& x, DockProcess& dock)
    {
        Click(x, monitor.box.x + kButtonX, monitor.box.y + kCloseY);
        ASSERT_TRUE(dock.WaitForExit(15));
        EXPECT_EQ(dock.ExitStatus(), 0);
    }

    TempHome home;
    Desktop desktop{GetParam()};
    Monitor monitor;
    std::string record;
    std::string target;
};

TEST_P(DockOnDesktop, TheBarAndTheRowStandOnThePrimaryMonitorOutOfTaskBarsInBothModes)
{
    EXPECT_EQ(monitor.box.width, 1024);
    EXPECT_EQ(monitor.box.height, 768);
    struct Mode {
        bool front;
        const char* iconType;  // what the icons say they are
    };
    for (const Mode& mode :
        {Mode{true, "_NET_WM_WINDOW_TYPE_DOCK"}, Mode{false, "_NET_WM_WINDOW_TYPE_NORMAL"}}) {
        SCOPED_TRACE(mode.front ? "front" : "background");
        WriteRow(mode.front);
        DockProcess dock(desktop.Display());
        XClient x;
        ASSERT_TRUE(WaitForTheRow(x));

        // The bar's three rounded buttons: the rows they cover.
        xcb_window_t bar = 0;
        for (xcb_window_t window : x.FindWindows("Vuvez"))
            if (x.InputBox(window) == monitor.At(kBar))
                bar = window;
        ASSERT_NE(bar, 0u);
        std::set<int> rows, expected;
        // (Under XWayland the bar lies lower in its X window, its canvas.)
        const int below = x.InputBox(bar).y - x.Geometry(bar).y;
        for (const XBox& box : x.ShapeRectangles(bar))
            for (int y = box.y; y < box.y + box.height; y++)
                rows.insert(kBar.y + y - below);
        for (int top : {676, 706, 736})
            for (int y = top; y <= top + 21; y++)
                expected.insert(y);
        EXPECT_EQ(rows, expected);

        // Borderless windows nobody switches to: never in task bars, pagers or window lists;
        // the floating ones say they are a dock's.
        const xcb_atom_t skipTaskbar = x.Atom("_NET_WM_STATE_SKIP_TASKBAR");
        const xcb_atom_t skipPager = x.Atom("_NET_WM_STATE_SKIP_PAGER");
        const xcb_atom_t above = x.Atom("_NET_WM_STATE_ABOVE");
        std::string wrong;
        ASSERT_TRUE(WaitFor([&] {
            for (xcb_window_t window : x.FindWindows("Vuvez")) {
                const bool isBar = window == bar;
                const auto state = x.AtomList(window, "_NET_WM_STATE");
                const auto type = x.AtomList(window, "_NET_WM_WINDOW_TYPE");
                const char* wantedType = isBar ? "_NET_WM_WINDOW_TYPE_DOCK" : mode.iconType;
                // Only a window manager keeps windows above (and says so).
                const bool aboveRight = !desktop.HasWindowManager()
                    || Has(state, above) == (isBar || mode.front);
                const bool typeRight = Has(type, x.Atom(wantedType))
                    && (isBar || mode.front || !Has(type, x.Atom("_NET_WM_WINDOW_TYPE_DOCK")));
                if (!Has(state, skipTaskbar) || !Has(state, skipPager) || !typeRight
                    || !aboveRight) {
                    std::ostringstream text;
                    text << (isBar ? "bar" : "icon") << " at " << x.Geometry(window)
                         << ": skip taskbar " << Has(state, skipTaskbar) << ", skip pager "
                         << Has(state, skipPager) << ", above " << Has(state, above)
                         << ", type as wanted " << typeRight;
                    wrong = text.str();
                    return false;
                }
            }
            return true;
        })) << wrong;
        CloseWithThePointer(x, dock);
    }
}

TEST_P(DockOnDesktop, HoverGrowsTheIconWithItsTabAndAClickLaunchesItsTarget)
{
    StandInsOnPath standIns(record);
    WriteRow(true);
    DockProcess dock(desktop.Display());
    XClient x;
    ASSERT_TRUE(WaitForTheRow(x));

    const XBox rest = monitor.At(kRow[1]);
    icons::Hover(x, rest.x + 50, rest.y + 50);
    // Grown around its centre to 150 with the floating look's border and tab.
    const XBox zoomed = monitor.At(icons::FloatingBox(BRect(436, 607, 586, 757)));
    const xcb_window_t window = icons::WaitForWindowAt(x, zoomed);
    ASSERT_NE(window, 0u) << "no zoomed icon at " << zoomed;
    ASSERT_TRUE(PointerOnAWindow(x)) << "X has the pointer on the root";
    // Titled with the target's name (the title may reach X a moment after the geometry).
    EXPECT_TRUE(WaitFor([&] {
        return x.TopLevel(x.FindWindow("Target Folder")) == x.TopLevel(window);
    }));
    // Grown, in the floating look, it says it is a utility window (a dock's window would be
    // lowered by mutter as the pointer leaves it), above and out of task bars still.
    const xcb_window_t icon = x.FindWindow("Target Folder");
    const auto state = x.AtomList(icon, "_NET_WM_STATE");
    EXPECT_TRUE(Has(x.AtomList(icon, "_NET_WM_WINDOW_TYPE"),
        x.Atom("_NET_WM_WINDOW_TYPE_UTILITY")));
    EXPECT_TRUE(Has(state, x.Atom("_NET_WM_STATE_SKIP_TASKBAR")));
    EXPECT_TRUE(!desktop.HasWindowManager() || Has(state, x.Atom("_NET_WM_STATE_ABOVE")));

    x.Click(1);
    x.Sync();
    EXPECT_TRUE(WaitFor([&] { return !Calls(record).empty(); }));
    EXPECT_EQ(Calls(record), (std::set<Call>{{"xdg-open", target}}));

    x.MovePointer(monitor.box.x + 900, monitor.box.y + 100);
    x.Sync();
    EXPECT_NE(icons::WaitForWindowAt(x, rest), 0u) << "the icon did not shrink back";
    EXPECT_TRUE(Has(x.AtomList(icon, "_NET_WM_WINDOW_TYPE"), x.Atom("_NET_WM_WINDOW_TYPE_DOCK")));
    CloseWithThePointer(x, dock);
}

TEST_P(DockOnDesktop, ASecondaryClickOpensTheIconMenuAtThePointer)
{
    WriteRow(true);
    DockProcess dock(desktop.Display());
    XClient x;
    ASSERT_TRUE(WaitForTheRow(x));
    const XBox rest = monitor.At(kRow[1]);
    icons::Hover(x, rest.x + 50, rest.y + 50);
    const XBox zoomed = monitor.At(icons::FloatingBox(BRect(436, 607, 586, 757)));
    ASSERT_NE(icons::WaitForWindowAt(x, zoomed), 0u) << "no zoomed icon at " << zoomed;
    ASSERT_TRUE(PointerOnAWindow(x)) << "X has the pointer on the root";
    x.Click(3);
    x.Sync();
    // Where the pointer is on the root, whichever monitor is the primary one.
    EXPECT_TRUE(WaitFor([&] { return icons::MenuWindowAt(x, rest.x + 51, rest.y + 51) != 0; }))
        << "no menu at " << rest.x + 51 << ", " << rest.y + 51;
    // Escape closes it once it holds the keyboard (until then the key goes to no window of ours;
    // asking for the pointer grab instead could take it from the menu as it opens).
    ASSERT_TRUE(WaitFor([&] {
        x.Key(x.KeycodeOf(XK_Escape));
        x.Sync();
        return icons::MenuWindowAt(x, rest.x + 51, rest.y + 51) == 0;
    })) << "the menu did not close";
    x.MovePointer(monitor.box.x + 900, monitor.box.y + 100);
    x.Sync();
    ASSERT_NE(icons::WaitForWindowAt(x, rest), 0u) << "the icon did not shrink back";
    CloseWithThePointer(x, dock);
}

TEST_P(DockOnDesktop, SettingsOpensThePreferencesOnTheCurrentWorkspace)
{
    WriteRow(true);
    DockProcess dock(desktop.Display());
    XClient x;
    ASSERT_TRUE(WaitForTheRow(x));
    // The user is on the second workspace where there are several.
    uint32_t count = 1, current = 0;
    x.Cardinal(x.Root(), "_NET_NUMBER_OF_DESKTOPS", &count);
    if (count > 1) {
        x.SendWindowManagerRequest(x.Root(), "_NET_CURRENT_DESKTOP", 1);
        x.Sync();
        ASSERT_TRUE(WaitFor([&] {
            return x.Cardinal(x.Root(), "_NET_CURRENT_DESKTOP", &current) && current == 1;
        }));
        ASSERT_TRUE(Standing(x, monitor, kBar, kLaidOutRow)) << "on the second workspace";
    }

    Click(x, monitor.box.x + kButtonX, monitor.box.y + kSettingsY);
    // A manager may map a window before it places it (kwin's frame stood at the root's origin
    // for a moment): where there is one, the box counts once the manager lists the window.
    xcb_window_t preferences = 0;
    ASSERT_TRUE(WaitFor([&] {
        preferences = x.FindWindow("Preferences");
        return preferences != 0 && x.IsViewable(preferences)
            && (!desktop.HasWindowManager() || Has(x.ClientList(), preferences));
    })) << "no preferences window in sight: "
        << [&] {
               uint32_t on = 12345;
               x.Cardinal(preferences, "_NET_WM_DESKTOP", &on);
               return "window " + std::to_string(preferences) + " on desktop " + std::to_string(on);
           }();
    uint32_t desktopOfWindow = current;
    if (x.Cardinal(preferences, "_NET_WM_DESKTOP", &desktopOfWindow) && desktopOfWindow != ~0u) {
        EXPECT_EQ(desktopOfWindow, current);
    }
    const XBox box = x.Geometry(preferences);
    EXPECT_GE(box.x, monitor.box.x);
    EXPECT_LE(box.x + box.width, monitor.box.x + monitor.box.width);
    EXPECT_GE(box.y, monitor.box.y);
    EXPECT_LE(box.y + box.height, monitor.box.y + monitor.box.height);

    // "Send to Background" on the mapped icons: no longer a dock's windows nor above, still out
    // of task bars. The type is the layer's own property, a dock's window until then on every
    // desktop, with or without a window manager: its change proves the command was handled.
    const xcb_atom_t above = x.Atom("_NET_WM_STATE_ABOVE");
    const xcb_atom_t skipTaskbar = x.Atom("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t dockType = x.Atom("_NET_WM_WINDOW_TYPE_DOCK");
    const XBox icon = monitor.At(kLaidOutRow[0]);
    auto iconWindow = [&] {
        for (xcb_window_t window : x.FindWindows("Vuvez"))
            if (x.InputBox(window) == icon)
                return window;
        return xcb_window_t(0);
    };
    const xcb_window_t first = iconWindow();
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(Has(x.AtomList(first, "_NET_WM_WINDOW_TYPE"), dockType));
    Click(x, box.x + 20, box.y + 57);
    EXPECT_TRUE(WaitFor([&] {
        const xcb_window_t window = iconWindow();
        const auto state = x.AtomList(window, "_NET_WM_STATE");
        return window != 0 && Has(state, skipTaskbar)
            && !Has(x.AtomList(window, "_NET_WM_WINDOW_TYPE"), dockType)
            && (!desktop.HasWindowManager() || !Has(state, above));
    })) << "the icons did not go to the background";
    CloseWithThePointer(x, dock);
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    bool front = true;
    EXPECT_EQ(saved.FindBool("front_window", &front), B_OK);
    EXPECT_FALSE(front);
}

TEST_P(DockOnDesktop, CloseSavesTheRowAndEnds)
{
    WriteRow(true);
    DockProcess dock(desktop.Display());
    XClient x;
    ASSERT_TRUE(WaitForTheRow(x));
    CloseWithThePointer(x, dock);
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    int32 number = -1;
    EXPECT_EQ(saved.FindInt32("icon_number", &number), B_OK);
    EXPECT_EQ(number, 3);
    EXPECT_NE(dock.Output().find("items in list 3 \n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DockOnDesktop, ::testing::ValuesIn(kDesktops),
    [](const auto& test) { return std::string(test.param.name); });

// A Wayland session whose X server is out of reach (no XWayland for this program): the dock says
// so and ends, rather than running on the compositor's Wayland socket, which is right there.
TEST(DockInAWaylandSession, WithoutItsXServerTheDockSaysSoAndEnds)
{
    TempHome home;
    Desktop desktop(kDesktops[5]);
    ASSERT_NE(getenv("WAYLAND_DISPLAY"), nullptr);
    const std::string display = desktop.Display();
    DockProcess dock("");  // DISPLAY empty: the session's X server is not named
    ASSERT_TRUE(dock.WaitForExit(15));
    EXPECT_EQ(dock.ExitStatus(), 1);
    EXPECT_EQ(dock.Errors(), "vovureru: cannot open the X display: DISPLAY is not set\n");
    EXPECT_EQ(dock.Output(), "");
    setenv("DISPLAY", display.c_str(), 1);
}

// Two monitors: a change of the primary one at run time takes the bar and the row along, laid
// out for the new monitor's size.
TEST(DockOnTwoMonitors, TheBarAndTheRowFollowAChangeOfThePrimaryMonitor)
{
    TempHome home;
    Desktop desktop(kDesktops[6]);
    const std::string image = dockfiles::MakeImage(home.Path() + "/a.png", 48, 48);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"", image}, {"", image}, {"", image}}));
    DockProcess dock(desktop.Display());
    XClient x;
    const Monitor right{{800, 0, 1024, 768}};
    ASSERT_TRUE(Standing(x, right, kBar, {std::begin(kRow), std::end(kRow)}));

    // The 800x600 monitor at the root's origin: W = 799, H = 599, so T = 464 and the row starts
    // at 249.5.
    desktop.Mutter()->SetPrimary(0);
    const Monitor left{{0, 0, 800, 600}};
    EXPECT_TRUE(Standing(x, left, {0, 449, 71, 151},
        {{250, 464, 101, 101}, {350, 464, 101, 101}, {450, 464, 101, 101}}));
    x.MovePointer(kButtonX, 449 + 129);
    x.Click(1);
    x.Sync();
    ASSERT_TRUE(dock.WaitForExit(15));
    EXPECT_EQ(dock.ExitStatus(), 0);
}

}  // namespace

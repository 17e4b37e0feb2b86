// The icon's "Options" menu: its rows, opened by a secondary click at the pointer, a keyboard
// choice reaching the icon's view, and a click outside that sends nothing.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockHarness.h>
#include <support/IconsScreen.h>

#include <dock/app/DockCodes.h>
#include <app/Message.h>
#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/icons/DockIconMenu.h>
#include <dock/icons/VuvezView.h>
#include <dock/icons/VuvezWindow.h>
#include <interface/MenuItem.h>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(IconMenu, HasSevenRowsInOrderWithTwoSeparatorsAndNoShortcuts)
{
    struct Row {
        const char* label;  // null for a separator
        uint32 what;
    } const rows[] = {
        {"Modify Shortcut", kMsgModifyShortcut},
        {"Modify Icon", kMsgModifyIcon},
        {nullptr, 0},
        {"Move to Left", kMsgMoveToLeft},
        {"Move to Right", kMsgMoveToRight},
        {nullptr, 0},
        {"Remove", kMsgRemove},
    };
    DockIconMenu menu;
    EXPECT_TRUE(menu.IsRadioMode());
    EXPECT_TRUE(menu.IsLabelFromMarked());
    ASSERT_EQ(menu.CountItems(), 7);
    for (int32 i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        BMenuItem* item = menu.ItemAt(i);
        ASSERT_NE(item, nullptr);
        if (rows[i].label == nullptr) {
            EXPECT_NE(dynamic_cast<BSeparatorItem*>(item), nullptr);
            continue;
        }
        EXPECT_EQ(dynamic_cast<BSeparatorItem*>(item), nullptr);
        EXPECT_STREQ(item->Label(), rows[i].label);
        uint32 modifiers = 1;
        EXPECT_EQ(item->Shortcut(&modifiers), 0);
        EXPECT_EQ(modifiers, 0u);
        ASSERT_NE(item->Message(), nullptr);
        EXPECT_EQ(item->Message()->what, rows[i].what);
        EXPECT_EQ(item->Message()->CountNames(B_ANY_TYPE), 0);
        // No target of its own: the view sends the chosen message to itself.
        EXPECT_FALSE(item->Messenger().IsValid());
    }
}

class IconMenuOnScreen : public DockTest {
protected:
    void WriteRowOfThree()
    {
        dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
            {{"/bin", Image("a.png", 64, 64)}, {"/etc", Image("b.png", 64, 64)},
                {"/usr", Image("c.png", 64, 64)}}));
    }

    // Hovers the first icon, waits for its zoom, and opens its menu with a secondary click;
    // answers the menu's native window (0 when none opened at the pointer).
    static xcb_window_t OpenMenuOnFirst(XClient& x, VuvezApplication* app)
    {
        const BRect rest = dock::IconFrames(app).at(0);
        const XBox box = icons::ContentBox(rest);
        if (icons::WaitForWindowAt(x, box) == 0)
            return 0;
        icons::Hover(x, box.x + 50, box.y + 50);
        const BRect zoomed(rest.left - 25, rest.top - 25, rest.right + 25, rest.bottom + 25);
        if (icons::WaitForWindowAt(x, icons::FloatingBox(zoomed)) == 0)
            return 0;
        x.Click(3);
        x.Sync();
        xcb_window_t menu = 0;
        WaitFor([&] { return (menu = icons::MenuWindowAt(x, box.x + 51, box.y + 51)) != 0; });
        // Shown is not yet taking input: clicks and keys count once the menu holds the pointer.
        if (menu != 0 && !WaitFor([&] { return icons::PointerGrabbedElsewhere(x); }))
            return 0;
        return menu;
    }

    // Waits until the icon's thread is back from its menu and has handled what it sent itself.
    static void WaitForMenuToEnd(XClient& x, VuvezWindow* icon, xcb_window_t menu)
    {
        if (!WaitFor([&] { return !x.IsViewable(menu); })) {
            x.Key(x.KeycodeOf(XK_Escape));  // so that the dock can still quit
            FAIL() << "the menu stayed open";
        }
        // The window's thread holds its lock while its menu is open.
        ASSERT_TRUE(dock::Locked(icon, [] {}));
        ASSERT_TRUE(dock::Barrier(icon));
    }
};

TEST_F(IconMenuOnScreen, AKeyboardChoiceReachesTheView)
{
    WriteRowOfThree();
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        x.MovePointer(900, 100);
        const std::vector<VuvezWindow*> before = dock::Icons(app);
        ASSERT_EQ(before.size(), 3u);
        const std::vector<BRect> frames = dock::IconFrames(app);

        const xcb_window_t menu = OpenMenuOnFirst(x, app);
        ASSERT_NE(menu, 0u) << "no menu at the pointer";
        // Down four times: the two first rows, then over the separator to "Move to Right".
        for (int i = 0; i < 4; i++)
            x.Key(x.KeycodeOf(XK_Down));
        x.Key(x.KeycodeOf(XK_Return));
        WaitForMenuToEnd(x, before[0], menu);

        // The first two icons traded places, once.
        const std::vector<VuvezWindow*> swapped{before[1], before[0], before[2]};
        ASSERT_TRUE(WaitFor([&] { return dock::Icons(app) == swapped; }));
        x.MovePointer(900, 100);
        ASSERT_TRUE(WaitFor([&] {
            return dock::IconFrames(app)
                == std::vector<BRect>{
                    frames[1].OffsetByCopy(-100, 0), frames[0].OffsetByCopy(100, 0), frames[2]};
        })) << "places not traded";
        ASSERT_TRUE(dock::Barrier(app->backWindow));
        EXPECT_EQ(dock::Icons(app), swapped);
    });
}

TEST_F(IconMenuOnScreen, AClickOutsideSendsNothing)
{
    WriteRowOfThree();
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        x.MovePointer(900, 100);
        const std::vector<VuvezWindow*> before = dock::Icons(app);
        ASSERT_EQ(before.size(), 3u);

        const xcb_window_t menu = OpenMenuOnFirst(x, app);
        ASSERT_NE(menu, 0u) << "no menu at the pointer";
        x.MovePointer(900, 100);
        x.Click(1);
        WaitForMenuToEnd(x, before[0], menu);
        ASSERT_TRUE(dock::Barrier(app->backWindow));

        // No command ran: the row is whole and in order, and no panel was opened.
        EXPECT_EQ(dock::Icons(app), before);
        dock::Locked(before[0], [&] {
            EXPECT_EQ(before[0]->iconView->shortcutPanel, nullptr);
            EXPECT_EQ(before[0]->iconView->imagePanel, nullptr);
        });
    });
}

}  // namespace

// Pop-up menus on the real X server: chosen by keyboard or click, dismissed by a click outside,
// while only the calling thread waits.
#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <app/Message.h>
#include <interface/MenuItem.h>
#include <interface/PopUpMenu.h>

#include <server/EventLoop.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/IconsScreen.h"
#include "support/RecordingWindow.h"
#include "support/XClient.h"

namespace {

constexpr uint32 kModifyShortcut = B_FOUR_CHAR('c', 'M', 'O', 'S');
constexpr uint32 kModifyIcon = B_FOUR_CHAR('c', 'M', 'O', 'I');
constexpr uint32 kMoveLeft = B_FOUR_CHAR('c', 'M', 'T', 'L');
constexpr uint32 kMoveRight = B_FOUR_CHAR('c', 'M', 'T', 'R');
constexpr uint32 kRemove = B_FOUR_CHAR('c', 'R', 'E', 'M');

// The icon's "Options" menu: five items and two separators.
BPopUpMenu* OptionsMenu()
{
    auto menu = new BPopUpMenu("Options", true, true, B_ITEMS_IN_COLUMN);
    menu->AddItem(new BMenuItem("Modify Shortcut", new BMessage(kModifyShortcut)));
    menu->AddItem(new BMenuItem("Modify Icon", new BMessage(kModifyIcon)));
    menu->AddSeparatorItem();
    menu->AddItem(new BMenuItem("Move to Left", new BMessage(kMoveLeft)));
    menu->AddItem(new BMenuItem("Move to Right", new BMessage(kMoveRight)));
    menu->AddSeparatorItem();
    menu->AddItem(new BMenuItem("Remove", new BMessage(kRemove)));
    return menu;
}

// Runs Go on a thread of its own, as an icon window's thread would.
class MenuCall {
public:
    MenuCall(BPopUpMenu* menu, BPoint where, bool deliver)
        : fThread([this, menu, where, deliver] {
              fChosen = menu->Go(where, deliver, false, false);
              fDone = true;
          })
    {
    }
    ~MenuCall() { fThread.join(); }

    bool Done() const { return fDone; }
    BMenuItem* Chosen() const { return fChosen; }

private:
    std::atomic<bool> fDone{false};
    BMenuItem* fChosen = nullptr;
    std::thread fThread;
};

// The native menu: a viewable top-level window whose corner is at `where` (give or take the
// host's frame); 0 while there is none.
xcb_window_t MenuWindow(XClient& x, BPoint where)
{
    for (xcb_window_t window : x.Stacking()) {
        if (!x.IsViewable(window))
            continue;
        const XBox box = x.Geometry(window);
        if (std::abs(box.x - int(where.x)) <= 4 && std::abs(box.y - int(where.y)) <= 4)
            return window;
    }
    return 0;
}

// The centre of row `index` of a menu of `rows` equal rows (no separators), on the screen.
void PointAtRow(XClient& x, XBox menu, int index, int rows)
{
    x.MovePointer(menu.x + menu.width / 2, menu.y + (2 * index + 1) * menu.height / (2 * rows));
}

}  // namespace

using MenuPopUp = DisplayTest;

TEST_F(MenuPopUp, ChosenByKeyboardSkippingSeparatorsAndMarkedInRadioMode)
{
    Run([&] {
        XClient x;
        auto window = new RecordingWindow(BRect(600, 500, 699, 599), "target");
        window->Show();
        // Go waits on a window's thread; on the main thread it runs the main loop inside the
        // call. Either way the main loop goes on serving windows while the menu is open.
        struct Call {
            std::atomic<bool> done{false};
            std::atomic<BMenuItem*> chosen{nullptr};
        };
        const struct {
            const char* where;
            std::function<void(std::function<void()>)> run;
            int downs;
            const char* expected;
        } callers[] = {
            // Down three times: the two first items, then over the separator to "Move to Left".
            {"a thread of its own", [](std::function<void()> f) { std::thread(f).detach(); }, 3,
                "Move to Left"},
            {"the main thread", [](std::function<void()> f) { EventLoop::Post(f); }, 1,
                "Modify Shortcut"},
        };
        for (const auto& caller : callers) {
            SCOPED_TRACE(caller.where);
            BPopUpMenu* menu = OptionsMenu();
            auto call = std::make_shared<Call>();
            const BPoint where(300, 200);
            caller.run([call, menu, where] {
                call->chosen = menu->Go(where);
                call->done = true;
            });
            // The menu opens where it was asked to.
            ASSERT_TRUE(WaitFor([&] { return MenuWindow(x, where) != 0; }));
            // Keys pressed before the menu grabs the keyboard (it does so just before the
            // pointer) would go to the focused window instead.
            ASSERT_TRUE(WaitFor([&] { return icons::PointerGrabbedElsewhere(x); }));
            EXPECT_TRUE(AppHarness::Barrier(window));
            EXPECT_FALSE(call->done.load());
            for (int i = 0; i < caller.downs; i++)
                x.Key(x.KeycodeOf(XK_Down));
            x.Key(x.KeycodeOf(XK_Return));
            ASSERT_TRUE(WaitFor([&] { return call->done.load(); }));
            ASSERT_NE(call->chosen.load(), nullptr);
            EXPECT_STREQ(call->chosen.load()->Label(), caller.expected);
            EXPECT_EQ(menu->FindMarked(), menu->FindItem(caller.expected));
            delete menu;
        }
    });
}

TEST_F(MenuPopUp, ChosenByClickDeliversToTheTargetAndAClickOutsideCancels)
{
    Run([&] {
        XClient x;
        auto window = new RecordingWindow(BRect(600, 500, 699, 599), "target");
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));

        // Three rows of equal height, so that a row's place follows from the menu's size.
        auto menu = new BPopUpMenu("Options");
        menu->AddItem(new BMenuItem("Move to Left", new BMessage(kMoveLeft)));
        menu->AddItem(new BMenuItem("Move to Right", new BMessage(kMoveRight)));
        menu->AddItem(new BMenuItem("Remove", new BMessage(kRemove)));
        menu->SetTargetForItems(window);
        const BPoint where(200, 150);
        {
            MenuCall call(menu, where, true);
            xcb_window_t native = 0;
            ASSERT_TRUE(WaitFor([&] { return (native = MenuWindow(x, where)) != 0; }));
            // Only the caller waits: the main thread still serves other windows meanwhile.
            EXPECT_TRUE(AppHarness::Barrier(window));
            EXPECT_FALSE(call.Done());
            // Shown is not yet taking input: a click counts once the menu holds the pointer.
            ASSERT_TRUE(WaitFor([&] { return icons::PointerGrabbedElsewhere(x); }));
            PointAtRow(x, x.Geometry(native), 2, 3);
            x.Click(1);
            ASSERT_TRUE(WaitFor([&] { return call.Done(); }));
            ASSERT_NE(call.Chosen(), nullptr);
            EXPECT_STREQ(call.Chosen()->Label(), "Remove");
        }
        // With delivery on, the item's message went to its target, once.
        ASSERT_TRUE(window->WaitForCount(1));
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(window->Codes(), (std::vector<uint32>{kRemove}));

        {
            MenuCall call(menu, where, true);
            ASSERT_TRUE(WaitFor([&] { return MenuWindow(x, where) != 0; }));
            // A click outside before the menu holds the pointer goes to the window below it.
            ASSERT_TRUE(WaitFor([&] { return icons::PointerGrabbedElsewhere(x); }));
            x.MovePointer(900, 700);
            x.Click(1);
            ASSERT_TRUE(WaitFor([&] { return call.Done(); }));
            EXPECT_EQ(call.Chosen(), nullptr);
        }
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(window->Codes(), (std::vector<uint32>{kRemove}));
        EXPECT_TRUE(WaitFor([&] { return MenuWindow(x, where) == 0; }));
        delete menu;
    });
}

// The view tree of a window: attaching and detaching with their hooks, lookups, focus that goes
// with a removed view, coordinate conversions through nested views.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/DisplayTest.h"

namespace {

// Filled by the hooks of both views in call order, so one comparison checks the order across the
// tree.
std::vector<std::string> sEvents;

class HookView : public BView {
public:
    HookView(BRect frame, const char* name) : BView(frame, name, B_FOLLOW_NONE, B_NAVIGABLE) {}
    void AttachedToWindow() override { sEvents.push_back(std::string("attached ") + Name()); }
    void AllAttached() override { sEvents.push_back(std::string("all attached ") + Name()); }
    void DetachedFromWindow() override { sEvents.push_back(std::string("detached ") + Name()); }
};

}  // namespace

using ViewTree = DisplayTest;

TEST_F(ViewTree, AttachDetachLookupsFocusAndConversions)
{
    Run([&] {
        BWindow* window = new BWindow(BRect(100, 50, 399, 249), "tree", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        HookView* outer = new HookView(BRect(10, 20, 209, 169), "outer");
        HookView* inner = new HookView(BRect(5, 6, 54, 55), "inner");
        outer->AddChild(inner);
        EXPECT_EQ(inner->Parent(), outer);
        EXPECT_EQ(inner->Window(), nullptr);
        // Joining a parent that has no window yet calls no hooks.
        EXPECT_TRUE(sEvents.empty());

        window->AddChild(outer);
        // AttachedToWindow goes from parent to child, AllAttached from child to parent, so a
        // view's children are complete when its own AllAttached runs.
        EXPECT_EQ(sEvents,
            (std::vector<std::string>{
                "attached outer", "attached inner", "all attached inner", "all attached outer"}));
        // A view added straight to the window reports no parent view.
        EXPECT_EQ(outer->Parent(), nullptr);
        EXPECT_EQ(inner->Window(), window);
        EXPECT_EQ(inner->Looper(), window);
        EXPECT_EQ(window->CountChildren(), 1);
        EXPECT_EQ(window->ChildAt(0), outer);
        EXPECT_EQ(window->ChildAt(1), nullptr);
        EXPECT_EQ(window->FindView("inner"), inner);
        EXPECT_EQ(window->FindView("missing"), nullptr);
        // In window coordinates inner covers 15 to 64 across (10 + 5 onwards) and 26 to 75 down.
        // The point lies in both views and the deepest one is found.
        EXPECT_EQ(window->FindView(BPoint(20, 30)), inner);
        EXPECT_EQ(window->FindView(BPoint(100, 100)), outer);
        EXPECT_EQ(window->FindView(BPoint(250, 190)), nullptr);

        EXPECT_EQ(inner->ConvertToParent(BPoint(1, 2)), BPoint(6, 8));
        // Each level adds its origin: 1 + 5 + 10 + 100 = 116 and 2 + 6 + 20 + 50 = 78.
        EXPECT_EQ(inner->ConvertToScreen(BPoint(1, 2)), BPoint(116, 78));
        EXPECT_EQ(inner->ConvertFromScreen(BPoint(116, 78)), BPoint(1, 2));
        EXPECT_EQ(inner->ConvertToScreen(inner->Bounds()), BRect(115, 76, 164, 125));

        inner->MakeFocus();
        EXPECT_TRUE(inner->IsFocus());
        EXPECT_EQ(window->CurrentFocus(), inner);
        outer->MakeFocus();
        EXPECT_FALSE(inner->IsFocus());
        // Focus returns to the nested view, so removing its parent has to clear it.
        inner->MakeFocus();

        sEvents.clear();
        EXPECT_TRUE(window->RemoveChild(outer));
        EXPECT_FALSE(window->RemoveChild(outer));
        // Compared after both calls: the refused second removal added no events.
        EXPECT_EQ(sEvents, (std::vector<std::string>{"detached outer", "detached inner"}));
        EXPECT_EQ(window->CurrentFocus(), nullptr);
        EXPECT_EQ(inner->Window(), nullptr);
        EXPECT_EQ(window->FindView("inner"), nullptr);
        // Removing outer left inner attached to it. They are separated before the deletes because
        // a view's destructor also deletes its children.
        EXPECT_TRUE(inner->RemoveSelf());
        EXPECT_EQ(outer->CountChildren(), 0);
        delete inner;
        delete outer;

        window->Show();
        ASSERT_TRUE(window->Lock());
        // Quit needs the lock held and frees the window itself, so no delete follows.
        window->Quit();
    });
}

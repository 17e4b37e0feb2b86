// The dock at start: the bar's frame, the row built from the settings file, and what is saved.
#include <support/DockFiles.h>
#include <support/DockHarness.h>

#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/bar/RowGeometry.h>
#include <dock/icons/VuvezWindow.h>
#include <interface/Screen.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using BarStart = DockTest;

TEST_F(BarStart, FirstRunHasTheBarAloneAndSavesTheDefaults)
{
    dock.Run([](VuvezApplication* app) {
        BackWindow* bar = app->backWindow;
        // The bar finishes its start in its own thread, so its frame is read after the barrier.
        ASSERT_TRUE(dock::Barrier(bar));
        dock::Locked(bar, [&] {
            EXPECT_TRUE(dock::SameFrame(bar->Frame(), BRect(0, 617, 70, 767)));
            EXPECT_EQ(bar->Look(), B_NO_BORDER_WINDOW_LOOK);
            EXPECT_EQ(bar->Feel(), B_FLOATING_ALL_WINDOW_FEEL);
            EXPECT_STREQ(bar->Title(), "Vuvez");
            EXPECT_TRUE(bar->alwaysFront);
        });
        app->row.WithLocked([](RowState& row) {
            EXPECT_EQ(row.iconWindows.CountItems(), 0);
            EXPECT_STREQ(row.lastIconFolder.String(), "/boot/home");
            EXPECT_STREQ(row.lastShortcutFolder.String(), "/boot/home");
        });
        EXPECT_EQ(app->iconSize, 100);
        EXPECT_EQ(app->expandedIconSize, 150);
    });

    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    const char* expected[] = {"icon_size", "exp_icon_size", "front_window", "derniers_raccourcis",
        "derniers_icones", "icon_number"};
    // Just these six fields: an empty row saves no icon_0 or shortcut_0. The loop below also fixes
    // their order in the message.
    ASSERT_EQ(saved.CountNames(B_ANY_TYPE), 6);
    for (int32 i = 0; i < 6; i++) {
        char* name = nullptr;
        type_code type = 0;
        ASSERT_EQ(saved.GetInfo(B_ANY_TYPE, i, &name, &type), B_OK);
        EXPECT_STREQ(name, expected[i]) << "field " << i;
    }
    // Both variables start with values other than the expected ones, so a field that was not found
    // cannot pass.
    int32 number = -1;
    bool front = false;
    EXPECT_EQ(saved.FindInt32("icon_number", &number), B_OK);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(saved.FindBool("front_window", &front), B_OK);
    EXPECT_TRUE(front);
}

struct RowCase {
    int32 size, expanded;
    // The top follows from both sizes: 767 - expanded + (expanded - size) / 2 - 10. For 100 and
    // 150 that is 767 - 150 + 25 - 10 = 632, and for 128 and 192 it is 597.
    float top;
    // The first is (1023 - 3 * size) / 2, so size 72 gives 403.5, and the others follow one size
    // apart.
    float layout[3];  // the full layout of three icons
};

class RowOfThree : public BarStart, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowOfThree, StandsWhereTheFormulasSay)
{
    const RowCase c = GetParam();
    dockfiles::WriteSettings(dockfiles::Settings(c.size, c.expanded, true,
        {{"/bin", Image("a.png", 64, 64)}, {"", Image("b.png", 64, 64)},
            {"/etc", Image("c.png", 64, 64)}}));
    dock.Run([&](VuvezApplication* app) {
        BackWindow* bar = app->backWindow;
        std::vector<BRect> frames = dock::IconFrames(app);
        ASSERT_EQ(frames.size(), 3u);
        // Built one by one: each new icon starts at the truncated right edge of the last one.
        const float w = 1023, s = float(c.size);
        // Half the screen, less half an icon, less another half for each of the two later
        // additions: for size 100, 511.5 - 50 - 100 = 361.5.
        const float first = w * 0.5f - row::half(c.size) - 2 * row::half(c.size);
        EXPECT_TRUE(dock::SameFrame(frames[0], BRect(first, c.top, first + s, c.top + s)));
        // With size 100 the second icon starts at int(461.5) = 461 and the third at 561, each half
        // a unit left of its place in the full layout.
        for (int i = 1; i < 3; i++)
            EXPECT_FLOAT_EQ(frames[i].left, float(int(frames[i - 1].right)));

        // Laying out the whole row again drops the truncation, so the icons move from 461 and 561
        // to 461.5 and 561.5. The bar is locked because the call is made from outside its thread.
        dock::Locked(bar, [&] { bar->MoveAndResizeAllAtGoodPlace(); });
        frames = dock::IconFrames(app);
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(dock::SameFrame(frames[i],
                BRect(c.layout[i], c.top, c.layout[i] + s, c.top + s)));
    });
    const std::string& out = dock.Output();
    // The second icon has no shortcut, and its empty text must be reported as loaded like the
    // others.
    for (const std::string& line : {std::string("icon_size = ") + std::to_string(c.size) + "\n",
             std::string("found : 3 icons\n"),
             std::string("shortcut '/bin' loaded in 'shortcut_0'\n'"),
             std::string("shortcut '' loaded in 'shortcut_1'\n'"),
             "icon '" + dock.Home().Path() + "/c.png' loaded in 'icon_2'\n'",
             dock.Home().Path() + "/c.png\nitems in list 3 \n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

// All three sizes are even, so half an icon is a whole number and the first icon is square.
INSTANTIATE_TEST_SUITE_P(Sizes, RowOfThree,
    ::testing::Values(RowCase{100, 150, 632, {361.5, 461.5, 561.5}},
        RowCase{72, 108, 667, {403.5, 475.5, 547.5}},
        RowCase{128, 192, 597, {319.5, 447.5, 575.5}}));

}  // namespace

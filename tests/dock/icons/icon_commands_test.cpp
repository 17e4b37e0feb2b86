// The icon's commands, posted to its view: remove, move right and left, a new target, a new
// image (and with it a new shape), the folders they remember, and what the next save stores.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockHarness.h>
#include <support/IconsScreen.h>

#include <app/AppDefs.h>
#include <dock/app/DockCodes.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/icons/VuvezView.h>
#include <dock/icons/VuvezWindow.h>
#include <server/NativeGeometry.h>
#include <storage/Entry.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using IconCommands = DockTest;

// Aims at the view, with the window as its looper, so the view's handler gets the message.
// SendMessage returns once the message is queued, not once it is handled: callers follow it with
// dock::Barrier or WaitFor before they check anything. A failed ASSERT here returns from this
// helper only; the test goes on.
void Post(VuvezWindow* icon, BMessage* message)
{
    ASSERT_EQ(BMessenger(icon->iconView, icon).SendMessage(message), B_OK);
}

// For commands that carry no data; the message may live on this stack frame, since sending copies
// it.
void Post(VuvezWindow* icon, uint32 what)
{
    BMessage message(what);
    Post(icon, &message);
}

// A panel's choice: one entry_ref under "refs".
BMessage Chosen(uint32 what, const std::string& path)
{
    BMessage message(what);
    entry_ref ref;
    // EXPECT rather than ASSERT, because ASSERT needs a void function. After a failed lookup the
    // message is still built, with an unset ref in it.
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
    message.AddRef("refs", &ref);
    return message;
}

// What an icon and the bar hold, read under the locks that guard them.
struct IconState {
    // Copies, so a state stays comparable after the lock is released and the icon has changed.
    std::string shortcut, image;
    bool transparent = false;
    bool operator==(const IconState&) const = default;
};

IconState StateOf(VuvezWindow* icon)
{
    IconState state;
    // One lock spans all three reads, so the paths and the flag belong to the same moment.
    dock::Locked(icon, [&] {
        const IconPaths paths = icon->Paths();
        state.shortcut = paths.shortcutPath.String();
        state.image = paths.imagePath.String();
        state.transparent = icon->transparent;
    });
    return state;
}

// The target folder comes first, the image folder second. Both are copied to std::string while the
// row is locked, so nothing refers to the row's strings afterwards.
std::pair<std::string, std::string> Folders(VuvezApplication* app)
{
    return app->row.WithLocked([](RowState& row) {
        return std::pair<std::string, std::string>(row.lastShortcutFolder.String(),
            row.lastIconFolder.String());
    });
}

// A missing field gives "(none)", which keeps it distinct from a field stored as an empty string.
// The pointer found belongs to the message and is copied on return.
std::string Saved(const BMessage& settings, const std::string& name)
{
    const char* value = nullptr;
    return settings.FindString(name.c_str(), &value) == B_OK ? value : "(none)";
}

// `removed` is a zero-based place in a row of `count` icons; `after` holds the frames expected for
// the rest, from left to right.
struct RemoveCase {
    int count, removed;
    std::vector<BRect> after;
};

class IconRemove : public IconCommands, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(IconRemove, LaysOutTheRestAgainAndLeavesTheBar)
{
    const RemoveCase c = GetParam();
    std::vector<std::pair<std::string, std::string>> shortcuts;
    for (int i = 0; i < c.count; i++)
        shortcuts.emplace_back("/bin", Image(("i" + std::to_string(i) + ".png").c_str(), 64, 64));
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, shortcuts));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        // Away from the row, so no icon zooms and the frames compared below are resting ones.
        x.MovePointer(900, 100);
        std::vector<VuvezWindow*> row = dock::Icons(app);
        const BRect bar = app->backWindow->Frame();
        // Taken now, because the frame leaves the list together with the icon.
        const XBox gone = icons::ContentBox(dock::IconFrames(app).at(size_t(c.removed)));
        ASSERT_NE(icons::WaitForWindowAt(x, gone), 0u);
        // Made while the window still exists. The pointer must not be used once the window has
        // quit, whereas a messenger can still be asked and turns invalid.
        const BMessenger removed(row[size_t(c.removed)]);

        Post(row[size_t(c.removed)], kMsgRemove);
        // Only the list entry goes; the pointers left, in their old order, are what the bar must
        // hold at the end.
        row.erase(row.begin() + c.removed);
        ASSERT_TRUE(WaitFor([&] { return !removed.IsValid(); })) << "still there";
        // The window's end does not mean that the bar has laid out the others yet, so the frames
        // are polled too.
        ASSERT_TRUE(WaitFor([&] { return dock::IconFrames(app) == c.after; }));
        ASSERT_TRUE(dock::Barrier(app->backWindow));
        EXPECT_EQ(dock::Icons(app), row);
        for (size_t i = 0; i < c.after.size(); i++)
            EXPECT_NE(icons::WaitForWindowAt(x, icons::ContentBox(c.after[i])), 0u) << i;
        // With three icons the removed one stood from 461 to 561, and the two left now cover that
        // span from 411.5 to 611.5. The check is therefore for a window with exactly the old box,
        // not for an empty area.
        EXPECT_TRUE(WaitFor([&] { return icons::WindowAt(x, gone) == 0; }));
        dock::Locked(app->backWindow, [&] { EXPECT_EQ(app->backWindow->Frame(), bar); });
    });
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    // Stays -1 if the field is missing, which matches no case.
    int32 number = -1;
    saved.FindInt32("icon_number", &number);
    EXPECT_EQ(number, c.count - 1);
}

// Two icons of 100 take 200 units around the centre 511.5, so they run from 411.5 to 611.5 and
// share the edge at 511.5. The second case empties the row: no frames are left and the saved
// number is 0.
INSTANTIATE_TEST_SUITE_P(Rows, IconRemove,
    ::testing::Values(RemoveCase{3, 1,
                          {BRect(411.5, 632, 511.5, 732), BRect(511.5, 632, 611.5, 732)}},
        RemoveCase{1, 0, {}}));

TEST_F(IconCommands, MovesTradePlacesAndTheNextSaveKeepsTheOrder)
{
    const std::string a = Image("a.png", 64, 64), b = Image("b.png", 64, 64),
                      c = Image("c.png", 64, 64);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"/bin", a}, {"/etc", b}, {"/usr", c}}));
    dock.Run([&](VuvezApplication* app) {
        const std::vector<VuvezWindow*> start = dock::Icons(app);
        ASSERT_EQ(start.size(), 3u);
        VuvezWindow *first = start[0], *second = start[1], *third = start[2];
        const std::vector<BRect> places = dock::IconFrames(app);
        // A move passes from the icon to the bar, so the result is polled. Order and frames must
        // both match in the same attempt; either alone could hold while the move is still under
        // way.
        auto rowIs = [&](std::vector<VuvezWindow*> order, std::vector<BRect> frames) {
            return WaitFor([&] {
                return dock::Icons(app) == order && dock::IconFrames(app) == frames;
            });
        };

        // Nothing left of the first or right of the last: only the second command of each
        // pair moves (both reach the bar in order, from one icon).
        Post(first, kMsgMoveToLeft);
        Post(first, kMsgMoveToRight);
        // Each expected frame is the icon's own starting frame shifted by the icon size: the
        // second goes from 461 to 361, and the first moves 100 to the right.
        ASSERT_TRUE(rowIs({second, first, third},
            {places[1].OffsetByCopy(-100, 0), places[0].OffsetByCopy(100, 0), places[2]}));
        Post(first, kMsgMoveToLeft);
        ASSERT_TRUE(rowIs(start, places)) << "right then left is not the start";
        Post(third, kMsgMoveToRight);
        Post(third, kMsgMoveToLeft);
        // Here the right end is tried: the first command finds no neighbour, then the third goes
        // from 561 to 461 and the second from 461 to 561.
        ASSERT_TRUE(rowIs({first, third, second},
            {places[0], places[2].OffsetByCopy(-100, 0), places[1].OffsetByCopy(100, 0)}));
        Post(third, kMsgMoveToRight);
        ASSERT_TRUE(rowIs(start, places));

        // This move is not undone, so the order at quit differs from the one in the settings
        // written at the start.
        Post(second, kMsgMoveToLeft);
        ASSERT_TRUE(rowIs({second, first, third},
            {places[1].OffsetByCopy(-100, 0), places[0].OffsetByCopy(100, 0), places[2]}));
    });
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    // The saved numbers follow the places in the row, not the icons: the second icon is now number
    // 0, and its image has moved along with its target.
    EXPECT_EQ(Saved(saved, "shortcut_0"), "/etc");
    EXPECT_EQ(Saved(saved, "icon_0"), b);
    EXPECT_EQ(Saved(saved, "shortcut_1"), "/bin");
    EXPECT_EQ(Saved(saved, "icon_1"), a);
    EXPECT_EQ(Saved(saved, "shortcut_2"), "/usr");
}

TEST_F(IconCommands, ANewTargetIsUsedByTheNextZoomAndSavedWithItsFolder)
{
    const std::string home = dock.Home().Path();
    std::filesystem::create_directories(home + "/Projects/Notes");
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"/bin", Image("a.png", 64, 64)}, {"", Image("b.png", 64, 64)},
            {"/usr", Image("c.png", 64, 64)}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        x.MovePointer(900, 100);
        VuvezWindow* icon = dock::Icons(app).at(1);
        BMessage chosen = Chosen(kMsgShortcutChosen, home + "/Projects/Notes");
        Post(icon, &chosen);
        // The handler has run once this returns; the target and the remembered folder are both
        // expected to be set by then, without waiting for the bar.
        ASSERT_TRUE(dock::Barrier(icon));
        const IconState state = StateOf(icon);
        EXPECT_EQ(state.shortcut, home + "/Projects/Notes");
        EXPECT_EQ(Folders(app).first, home + "/Projects");

        // The title changes only with the next zoom.
        dock::Locked(icon, [&] { EXPECT_STREQ(icon->Title(), "Vuvez"); });
        const BRect rest = dock::IconFrames(app).at(1);
        const XBox box = icons::ContentBox(rest);
        ASSERT_NE(icons::WaitForWindowAt(x, box), 0u);
        icons::Hover(x, box.x + 50, box.y + 50);
        // Growing from 100 to 150 adds 25 on each side: 461 to 561 becomes 436 to 586, and 632 to
        // 732 becomes 607 to 757.
        const BRect zoomed(rest.left - 25, rest.top - 25, rest.right + 25, rest.bottom + 25);
        EXPECT_NE(icons::WaitForWindowAt(x, icons::FloatingBox(zoomed)), 0u);
        // Read only after the zoomed window is on the screen, so the zoom has had its chance to
        // set the title.
        dock::Locked(icon, [&] { EXPECT_STREQ(icon->Title(), "Notes"); });
    });
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    EXPECT_EQ(Saved(saved, "shortcut_1"), home + "/Projects/Notes");
    EXPECT_EQ(Saved(saved, "derniers_raccourcis"), home + "/Projects");
}

struct ImageCase {
    const char* name;
    int oldWidth, oldHeight;  // the icon's image at start
    int newWidth, newHeight;  // the one chosen
    bool transparent;         // afterwards
};

class IconNewImage : public IconCommands, public ::testing::WithParamInterface<ImageCase> {};

// Whether the shape of `native` (an icon of `pixels` square, zoomed or not) is `expected`
// cut to the window.
::testing::AssertionResult ShapeIs(XClient& x, xcb_window_t native, bool zoomed, int pixels,
    const std::vector<bool>& expected, int expectedWidth)
{
    // A zoomed window has a border and a tab, which belong to its native window; the comparison
    // starts at the content inside them.
    const int left = zoomed ? BPrivate::kBorderWidth : 0;
    const int top = zoomed ? BPrivate::kBorderWidth + BPrivate::kTabHeight : 0;
    // Builds the expected shape row by row at the window's size. A wider shape loses its right and
    // bottom parts: for 151 in a window of 101, pixel (10, 2) is read at 2 * 151 + 10 = 312.
    // Beyond a narrower shape the pixels count as uncovered.
    std::vector<bool> cut;
    for (int y = 0; y < pixels; y++)
        for (int px = 0; px < pixels; px++)
            cut.push_back(px < expectedWidth && y < expectedWidth
                && expected[size_t(y * expectedWidth + px)]);
    std::string difference;
    // The server may get the new shape a little later, so it is polled; `difference` keeps the
    // last mismatch for the failure message.
    if (WaitFor([&] {
            difference =
                icons::FirstDifference(icons::ShapeCoverage(x, native, left, top, pixels, pixels),
                    cut, pixels);
            return difference.empty();
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (zoomed ? "zoomed: " : "at rest: ") << difference;
}

TEST_P(IconNewImage, TakesTheNewShapeAndRemembersItsFolder)
{
    const ImageCase c = GetParam();
    const std::string home = dock.Home().Path();
    std::filesystem::create_directory(home + "/pictures");
    const std::string chosen = home + "/pictures/new.png";
    icons::MakeFigureImage(chosen, c.newWidth, c.newHeight);
    // The expected shape comes from the chosen file itself, to be stretched to each size below.
    const icons::Opacity opacity = icons::ReadOpacity(chosen);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"/bin", Image("a.png", 64, 64)},
            {"/etc", icons::MakeFigureImage(home + "/old.png", c.oldWidth, c.oldHeight)},
            {"/usr", Image("c.png", 64, 64)}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        x.MovePointer(900, 100);
        VuvezWindow* icon = dock::Icons(app).at(1);
        const BRect rest = dock::IconFrames(app).at(1);
        const XBox box = icons::ContentBox(rest);
        const xcb_window_t native = icons::WaitForWindowAt(x, box);
        ASSERT_NE(native, 0u);
        // The icon must start in the opposite state, or the check after the change would prove
        // nothing.
        ASSERT_NE(StateOf(icon).transparent, c.transparent);

        BMessage message = Chosen(kMsgImageChosen, chosen);
        Post(icon, &message);
        ASSERT_TRUE(dock::Barrier(icon));
        const IconState state = StateOf(icon);
        EXPECT_EQ(state.transparent, c.transparent);
        EXPECT_EQ(state.image, chosen);
        EXPECT_EQ(Folders(app).second, home + "/pictures");

        // A shaped icon follows its size; one that stopped being shaped keeps the new image's
        // shape at the zoomed size, at rest and zoomed.
        const int restPixels = 101, zoomedPixels = 151;
        const int restShape = c.transparent ? restPixels : zoomedPixels;
        EXPECT_TRUE(ShapeIs(x, native, false, restPixels,
            icons::Stretched(opacity, restShape, restShape), restShape));
        icons::Hover(x, box.x + 45, box.y + 60);  // on the figure at both scales
        const BRect zoomed(rest.left - 25, rest.top - 25, rest.right + 25, rest.bottom + 25);
        // Looked up again by its zoomed box, so the shape check does not rely on the id found at
        // rest.
        const xcb_window_t big = icons::WaitForWindowAt(x, icons::FloatingBox(zoomed));
        ASSERT_NE(big, 0u);
        EXPECT_TRUE(ShapeIs(x, big, true, zoomedPixels,
            icons::Stretched(opacity, zoomedPixels, zoomedPixels), zoomedPixels));
    });
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    EXPECT_EQ(Saved(saved, "icon_1"), chosen);
    EXPECT_EQ(Saved(saved, "derniers_icones"), home + "/pictures");
}

// The two new images sit on either side of the limit for a zoomed size of 151 pixels: 151 by 151
// still gives a shaped icon, while 152 by 151, one pixel wider, does not.
INSTANTIATE_TEST_SUITE_P(Images, IconNewImage,
    ::testing::Values(ImageCase{"LargeOnShaped", 64, 64, 152, 151, false},
        ImageCase{"SmallOnUnshaped", 200, 200, 151, 151, true}),
    [](const ::testing::TestParamInfo<ImageCase>& param) { return std::string(param.param.name); });

TEST_F(IconCommands, OtherMessagesChangeNothing)
{
    const std::string home = dock.Home().Path();
    std::ofstream(home + "/notes.txt") << "not an image";
    const std::string other = Image("other.png", 64, 64);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"/bin", Image("a.png", 64, 64)}, {"/etc", Image("b.png", 64, 64)},
            {"/usr", Image("c.png", 64, 64)}},
        "/boot/home", "/boot/home"));
    dock.Run([&](VuvezApplication* app) {
        const std::vector<VuvezWindow*> row = dock::Icons(app);
        ASSERT_EQ(row.size(), 3u);
        VuvezWindow* icon = row[1];
        // Snapshots of the icon, the folders and the frames, compared whole at the end, so a
        // change to any of them shows.
        const IconState before = StateOf(icon);
        const auto folders = Folders(app);
        const std::vector<BRect> frames = dock::IconFrames(app);

        // This message and the next carry a ref to a real image, so what makes them ineffective is
        // their code and not their data.
        BMessage drop(B_SIMPLE_DATA);  // entries dragged from a file manager
        entry_ref ref;
        ASSERT_EQ(get_ref_for_path(other.c_str(), &ref), B_OK);
        drop.AddRef("refs", &ref);
        BMessage refs(B_REFS_RECEIVED);
        refs.AddRef("refs", &ref);
        // The reverse: a command the view does handle, first with a file that is no image, then
        // with no "refs" at all.
        BMessage notAnImage = Chosen(kMsgImageChosen, home + "/notes.txt");
        BMessage noImage(kMsgImageChosen), noTarget(kMsgShortcutChosen);
        for (BMessage* message : {&drop, &refs, &notAnImage, &noImage, &noTarget})
            Post(icon, message);
        // Sent to the window rather than its view.
        BMessage toWindow = Chosen(kMsgShortcutChosen, other);
        // The choice itself is valid; only the destination differs, as the messenger names no
        // view.
        ASSERT_EQ(BMessenger(icon).SendMessage(&toWindow), B_OK);
        // The icon first, then the bar: anything the icon's handlers post to the bar is queued
        // before the bar's barrier. The other way round, a late row change could miss the checks.
        ASSERT_TRUE(dock::Barrier(icon));
        ASSERT_TRUE(dock::Barrier(app->backWindow));

        EXPECT_EQ(StateOf(icon), before);
        EXPECT_EQ(Folders(app), folders);
        EXPECT_EQ(dock::Icons(app), row);
        EXPECT_EQ(dock::IconFrames(app), frames);
    });
}

}  // namespace

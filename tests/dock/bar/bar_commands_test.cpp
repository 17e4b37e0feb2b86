// The bar's commands through its buttons and the preferences window, with the real pointer and
// keys: "Settings" opens one preferences window, the front mode reaches every icon window on the
// X server, "Add" adds the image typed into the real file panel (the alert for a large one, two
// panels at once, the folder remembered, cancel), and "Close" saves the row as it stands.
#include <support/AppHarness.h>
#include <support/BarCmdsDock.h>
#include <support/DockFiles.h>
#include <support/DockHarness.h>
#include <support/DockProcess.h>
#include <support/XClient.h>

#include <dock/app/DockCodes.h>
#include <app/Messenger.h>
#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/icons/VuvezView.h>
#include <dock/icons/VuvezWindow.h>
#include <interface/Alert.h>
#include <interface/Button.h>
#include <dock/settings/DockPreferencesWindow.h>
#include <storage/Entry.h>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

using barcmds::Opened;
using barcmds::ScreenPoint;

// The newline and tabs are part of the text: the alert test draws an alert with this string and
// compares its pixels with those of the dock's own alert.
const char* const kAlertText =
    "image resolution is too high, transparency,\n\t\t\t\t\t\t\t\t\t\t\t\t\tdisabled for this icon.";

// What a test looks at of one icon window.
struct Icon {
    // The fields are copies taken while the icon's window is locked, so a test can still compare
    // them after the window has moved, or after the dock has quit.
    std::string image;
    std::string shortcut;
    bool transparent = false;
    window_feel feel = B_NORMAL_WINDOW_FEEL;
    BRect frame;
};

// Takes one Icon per window, in the order of the dock's list, which need not be the order on
// screen. Each window is locked on its own, so a row that is still moving can give frames from
// different moments. Tests that check exact frames call dock::Barrier on the bar first.
std::vector<Icon> Row(VuvezApplication* app)
{
    std::vector<Icon> row;
    for (VuvezWindow* window : dock::Icons(app)) {
        Icon icon;
        dock::Locked(window, [&] {
            const IconPaths paths = window->Paths();
            icon.image = paths.imagePath.String();
            icon.shortcut = paths.shortcutPath.String();
            icon.transparent = window->transparent;
            icon.feel = window->Feel();
            icon.frame = window->Frame();
        });
        row.push_back(icon);
    }
    return row;
}

// Counts the entries of the dock's list, not windows on the X server. The count can be right
// before the bar has finished placing the row, so it says nothing about frames.
bool WaitForIcons(VuvezApplication* app, size_t count)
{
    return WaitFor([&] { return dock::Icons(app).size() == count; },
        std::chrono::milliseconds(10000));
}

// The std::string is built inside the callback, so the text is copied while the row is locked.
std::string LastIconFolder(VuvezApplication* app)
{
    return app->row.WithLocked([](RowState& row) {
        return std::string(row.lastIconFolder.String());
    });
}

// Presses "Add" and waits for its panel to have the keyboard.
xcb_window_t OpenAddPanel(XClient& x, const std::vector<xcb_window_t>& others = {})
{
    // Returns 0 when the press fails, so callers need one check for both steps. Panels that are
    // already open go in `others`, or one of them could be returned as the new one.
    if (!barcmds::PressBarButton(x, barcmds::kAdd))
        return 0;
    return barcmds::WaitForNewDialog(x, others);
}

bool HasAboveState(XClient& x, xcb_window_t window)
{
    const std::vector<xcb_atom_t> state = x.AtomList(window, "_NET_WM_STATE");
    return std::find(state.begin(), state.end(), x.Atom("_NET_WM_STATE_ABOVE")) != state.end();
}

// Pixels of a window's rows 0 to `rows` - 1, as the X server has them.
std::vector<uint8_t> WindowPixels(XClient& x, xcb_window_t window, int rows)
{
    // Only the width comes from the window. The caller must keep `rows` within its height, because
    // the X server refuses to read an image that reaches outside the window.
    const XBox box = x.Geometry(window);
    xcb_get_image_reply_t* image = xcb_get_image_reply(x.Connection(),
        xcb_get_image(x.Connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(box.width),
            uint16_t(rows), ~0u),
        nullptr);
    std::vector<uint8_t> pixels;
    // A failed request gives a null reply and so an empty vector. Callers must test for empty, or
    // two failed reads would compare as equal pictures.
    if (image != nullptr) {
        const uint8_t* data = xcb_get_image_data(image);
        pixels.assign(data, data + xcb_get_image_data_length(image));
    }
    // XCB replies are allocated with malloc and belong to the caller. The pixels were copied
    // above, and free accepts null.
    free(image);
    return pixels;
}

class BarCommands : public DockTest {
protected:
    void SetUp() override
    {
        // A folder apart from the home, so a test can tell which of the two a bare file name was
        // looked up in. It must exist before Picture writes to it.
        pictures = dock.Home().Path() + "/pics";
        mkdir(pictures.c_str(), 0755);
    }

    // Returns the full path, which tests type into the panel and compare with the stored image
    // path.
    std::string Picture(const char* name, int width, int height)
    {
        return dockfiles::MakeImage(pictures + "/" + name, width, height);
    }

    std::string pictures;
};

TEST_F(BarCommands, SettingsOpensOnePreferencesWindowOnTheBarAndAFreshOneOnceItIsClosed)
{
    // The arguments are the icon size, the expanded size, the front mode and the pairs of shortcut
    // and image. Front mode starts on, so the later click on the other radio button is a real
    // change.
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"", Image("a.png", 64, 64)}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        BackWindow* bar = app->backWindow;
        const Opened first = barcmds::OpenPreferences(x, app);
        ASSERT_NE(first.window, nullptr);
        dock::Locked(first.window, [&] {
            EXPECT_TRUE(dock::SameFrame(first.window->Frame(), BRect(5, 420, 170, 617)));
            EXPECT_STREQ(first.window->Title(), "Preferences");
        });
        EXPECT_TRUE(WaitFor([&] {
            // A BRect includes its right and bottom edges, so the X size is one more than the
            // difference: 170 - 5 + 1 = 166 and 617 - 420 + 1 = 198.
            return x.Geometry(first.native) == XBox{5, 420, 166, 198};
        })) << x.Geometry(first.native);
        EXPECT_TRUE(barcmds::IsOn(first.window, "always_front_radiobutton"));
        uint32_t desktop = 0;
        EXPECT_TRUE(x.Cardinal(first.native, "_NET_WM_DESKTOP", &desktop));
        EXPECT_EQ(desktop, 0xFFFFFFFFu);  // on every workspace

        // A second press does nothing. The Add panel that the next press opens shows when the
        // bar has handled it.
        ASSERT_TRUE(barcmds::PressBarButton(x, barcmds::kSettings));
        const xcb_window_t panel = OpenAddPanel(x);
        ASSERT_NE(panel, 0u);
        // Counted both in the application and on the X server, so a second window is noticed even
        // if it exists on one side only.
        EXPECT_EQ(barcmds::WindowsTitled("Preferences").size(), 1u);
        EXPECT_EQ(barcmds::NativeTitled(x, "Preferences").size(), 1u);
        dock::Locked(bar, [&] { EXPECT_EQ(bar->preferencesWindow, first.window); });
        x.Key(x.KeycodeOf(XK_Escape));
        ASSERT_TRUE(WaitFor([&] { return !x.IsViewable(panel); }));

        // The state changes through this window, which is then closed as its close button would.
        barcmds::ClickAt(x,
            barcmds::ViewCentre(x, first.native, first.window, "not_always_front_radiobutton"));
        // The click is handled in other threads. Waiting for the bar's own state makes sure the
        // choice has arrived before the window that made it is closed.
        ASSERT_TRUE(WaitFor([&] { return !barcmds::AlwaysFront(bar); }));
        // 73 differs from the 100 in the settings file, so the second window can show it only if
        // it reads the current size.
        barcmds::ClickAt(x, barcmds::SliderPoint(x, first, 73));
        ASSERT_TRUE(WaitFor([&] { return app->iconSize == 73; }));
        BMessenger(first.window).SendMessage(B_QUIT_REQUESTED);
        // Quitting is asynchronous. The flag, the X window and the BWindow must all be gone, or
        // the next OpenPreferences could find the old window instead of a fresh one.
        ASSERT_TRUE(WaitFor([&] {
            return !bar->preferencesOpen && barcmds::NativeTitled(x, "Preferences").empty()
                && barcmds::WindowsTitled("Preferences").empty();
        }));

        const Opened second = barcmds::OpenPreferences(x, app);
        ASSERT_NE(second.window, nullptr);
        EXPECT_TRUE(barcmds::IsOn(second.window, "not_always_front_radiobutton"));
        EXPECT_FALSE(barcmds::IsOn(second.window, "always_front_radiobutton"));
        EXPECT_EQ(barcmds::SliderValue(second.window), 73);
    });
}

TEST_F(BarCommands, TheFrontModeReachesEveryIconWindowAndIsSaved)
{
    // A mapped window asks the window manager to change its state, and the manager updates
    // _NET_WM_STATE. Without one running, the property would not follow the changes this test
    // waits for.
    x.StartWindowManager();
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"", Image("a.png", 64, 64)}, {"", Image("b.png", 64, 64)}}));
    dock.Run([&](VuvezApplication* app) {
        // This client connection hides the fixture's x, which started the window manager above.
        XClient x;
        BackWindow* bar = app->backWindow;
        std::vector<xcb_window_t> icons;
        // The assignment inside the condition keeps the handles of the last poll, so the later
        // checks look at these same two windows.
        ASSERT_TRUE(WaitFor([&] { return (icons = barcmds::NativeIcons(x)).size() == 2; },
            std::chrono::milliseconds(10000)));
        // Polls until all icons agree with `above`. One icon left behind makes the wait run out,
        // which is how a change that reaches only part of the row is caught.
        auto allAbove = [&](bool above) {
            return WaitFor([&] {
                for (xcb_window_t icon : icons)
                    if (HasAboveState(x, icon) != above)
                        return false;
                return true;
            });
        };
        // The application's side of the same state. It is read once, without waiting, so call it
        // after allAbove has seen the change on the server.
        auto feels = [&] {
            std::vector<window_feel> all;
            for (const Icon& icon : Row(app))
                all.push_back(icon.feel);
            return all;
        };
        EXPECT_TRUE(allAbove(true));

        const Opened opened = barcmds::OpenPreferences(x, app);
        ASSERT_NE(opened.window, nullptr);
        const ScreenPoint front =
            barcmds::ViewCentre(x, opened.native, opened.window, "always_front_radiobutton");
        const ScreenPoint back =
            barcmds::ViewCentre(x, opened.native, opened.window, "not_always_front_radiobutton");

        barcmds::ClickAt(x, back);
        ASSERT_TRUE(WaitFor([&] { return !barcmds::AlwaysFront(bar); }));
        EXPECT_TRUE(allAbove(false));
        EXPECT_EQ(feels(), std::vector<window_feel>(2, B_NORMAL_WINDOW_FEEL));
        // The bar itself keeps floating above everything.
        dock::Locked(bar, [&] { EXPECT_EQ(bar->Feel(), B_FLOATING_ALL_WINDOW_FEEL); });

        barcmds::ClickAt(x, front);
        ASSERT_TRUE(WaitFor([&] { return barcmds::AlwaysFront(bar); }));
        EXPECT_TRUE(allAbove(true));
        EXPECT_EQ(feels(), std::vector<window_feel>(2, B_FLOATING_ALL_WINDOW_FEEL));

        // The test ends in the mode opposite to the one in the settings file, so the saved value
        // must come from the clicks and not from the old file.
        barcmds::ClickAt(x, back);
        ASSERT_TRUE(WaitFor([&] { return !barcmds::AlwaysFront(bar); }));
        EXPECT_TRUE(allAbove(false));
    });
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    // Starts as true, so a missing field cannot pass for the expected false.
    bool front = true;
    EXPECT_EQ(saved.FindBool("front_window", &front), B_OK);
    EXPECT_FALSE(front);
}

TEST_F(BarCommands, AddAppendsTheTypedImageWithoutATargetAndTheNextPanelOpensInItsFolder)
{
    const std::string a = Image("a.png", 64, 64);
    const std::string b = Image("b.png", 64, 64);
    // Two files share the name same.png, one in the home and one in the pictures folder. The path
    // stored in the row then shows which folder the panel used.
    const std::string inHome = Image("same.png", 80, 80);
    const std::string chosen = Picture("chosen.png", 151, 151);
    const std::string inPictures = Picture("same.png", 40, 40);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, false, {{"/bin", a}, {"/etc", b}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        ASSERT_EQ(dock::Icons(app).size(), 2u);
        // The stored folder, "/boot/home", is the home: a bare name is taken there.
        const xcb_window_t first = OpenAddPanel(x);
        ASSERT_NE(first, 0u);
        barcmds::TypeLine(x, "same.png");
        ASSERT_TRUE(WaitForIcons(app, 3));
        EXPECT_EQ(Row(app)[2].image, inHome);
        // A panel still closing may hold the keyboard and be taken for the next one.
        ASSERT_TRUE(WaitFor([&] { return !x.IsViewable(first); }));

        const xcb_window_t second = OpenAddPanel(x);
        ASSERT_NE(second, 0u);
        barcmds::TypeLine(x, chosen);
        ASSERT_TRUE(WaitForIcons(app, 4));
        // The fourth icon is in the list by now, but the bar may still be handling the addition.
        // The barrier comes before the frames are read.
        ASSERT_TRUE(dock::Barrier(app->backWindow));
        std::vector<Icon> row = Row(app);
        // Each addition moves the row left by 50; the new icon starts at the truncated right
        // edge of the last one.
        const float lefts[] = {311.5, 411, 511, 611};
        // Two icons of 100 start at 411.5 and 511 on a screen whose right edge is 1023. The third
        // addition moves them to 361.5 and 461 and starts at 561. The fourth moves all three by 50
        // again, to 311.5, 411 and 511, and starts at 611.
        for (int i = 0; i < 4; i++)
            EXPECT_TRUE(dock::SameFrame(row[i].frame, BRect(lefts[i], 632, lefts[i] + 100, 732)));
        EXPECT_EQ(row[3].image, chosen);
        EXPECT_EQ(row[3].shortcut, "");
        EXPECT_TRUE(row[3].transparent);
        EXPECT_EQ(row[3].feel, B_NORMAL_WINDOW_FEEL);
        // The full path typed into the second panel moved the remembered folder from the home to
        // the pictures folder.
        EXPECT_EQ(LastIconFolder(app), pictures);
        EXPECT_TRUE(barcmds::WindowsTitled("Transprency").empty());

        // Now the same bare name is taken in the folder of the last image.
        ASSERT_TRUE(WaitFor([&] { return !x.IsViewable(second); }));
        ASSERT_NE(OpenAddPanel(x), 0u);
        barcmds::TypeLine(x, "same.png");
        ASSERT_TRUE(WaitForIcons(app, 5));
        EXPECT_EQ(Row(app)[4].image, inPictures);
    });
    // The space and newline after the number belong to the searched text, so a longer number that
    // begins with 4 would not match.
    EXPECT_NE(dock.Output().find("items in list 4 \n"), std::string::npos);
    EXPECT_NE(dock.Output().find("items in list 5 \n"), std::string::npos);
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    const char* text = nullptr;
    // Fields are numbered from 0, so the fourth icon is icon_3. Its empty shortcut is saved as a
    // field too, which keeps the two numbered lists in step.
    ASSERT_EQ(saved.FindString("icon_3", &text), B_OK);
    EXPECT_EQ(std::string(text), chosen);
    ASSERT_EQ(saved.FindString("shortcut_3", &text), B_OK);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(saved.FindString("derniers_icones", &text), B_OK);
    EXPECT_EQ(std::string(text), pictures);
}

TEST_F(BarCommands, TwoAddPanelsOpenAtOnceAddTwoIcons)
{
    const std::string one = Picture("one.png", 48, 48);
    const std::string two = Picture("two.png", 48, 48);
    // No settings file is written, so the row starts empty with the default size of 100 and the
    // front mode on.
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        const xcb_window_t first = OpenAddPanel(x);
        ASSERT_NE(first, 0u);
        // The first panel is passed as known, or it could be returned again while the second is
        // still opening.
        const xcb_window_t second = OpenAddPanel(x, {first});
        ASSERT_NE(second, 0u);
        EXPECT_EQ(barcmds::OpenDialogs(x).size(), 2u);

        // The newest panel has the keyboard, so the image `two` joins the row first. The row
        // follows the order in which the panels are answered, not the order in which they were
        // opened.
        barcmds::TypeLine(x, two);
        ASSERT_TRUE(WaitForIcons(app, 1));
        EXPECT_TRUE(x.IsViewable(first));
        x.SetFocus(first);
        // A focus change takes effect later on the X server. Keys sent before it would miss this
        // panel.
        ASSERT_TRUE(WaitFor([&] { return barcmds::HasKeyboard(x, first); }));
        barcmds::TypeLine(x, one);
        ASSERT_TRUE(WaitForIcons(app, 2));

        ASSERT_TRUE(dock::Barrier(app->backWindow));
        const std::vector<Icon> row = Row(app);
        EXPECT_EQ(row[0].image, two);
        EXPECT_EQ(row[1].image, one);
        // A lone icon starts at 511.5 - 50 = 461.5. The second addition moves it left by 50 to
        // 411.5, and the new icon starts at its right edge, 511.5, truncated to 511.
        EXPECT_TRUE(dock::SameFrame(row[0].frame, BRect(411.5, 632, 511.5, 732)));
        EXPECT_TRUE(dock::SameFrame(row[1].frame, BRect(511, 632, 611, 732)));
        // No settings file: the icons float above everything.
        for (const Icon& icon : row)
            EXPECT_EQ(icon.feel, B_FLOATING_ALL_WINDOW_FEEL);
    });
}

TEST_F(BarCommands, OnlyAnImageTooLargeToShapeShowsTheAlert)
{
    const std::string fits = Picture("151.png", 151, 151);
    // One pixel too wide while the height still fits, so a single side over 151 is enough for the
    // alert.
    const std::string large = Picture("152.png", 152, 151);
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        const xcb_window_t first = OpenAddPanel(x);
        ASSERT_NE(first, 0u);
        barcmds::TypeLine(x, fits);
        ASSERT_TRUE(WaitForIcons(app, 1));
        // The alert would have been made before the icon joined the row.
        EXPECT_TRUE(barcmds::WindowsTitled("Transprency").empty());
        // Until the first panel is gone it may still hold the keyboard, and would be taken for
        // the second one: the path typed next went to it as it closed.
        ASSERT_TRUE(WaitFor([&] { return !x.IsViewable(first); }));

        ASSERT_NE(OpenAddPanel(x), 0u);
        barcmds::TypeLine(x, large);
        ASSERT_TRUE(WaitForIcons(app, 2));
        // The icon's count says nothing about the alert's window being on the server yet, so that
        // is waited for separately.
        ASSERT_TRUE(WaitFor([&] { return barcmds::NativeTitled(x, "Transprency").size() == 1; }));
        const std::vector<Icon> row = Row(app);
        EXPECT_TRUE(row[0].transparent);
        EXPECT_FALSE(row[1].transparent);
        EXPECT_EQ(row[1].image, large);

        const std::vector<BWindow*> alerts = barcmds::WindowsTitled("Transprency");
        ASSERT_EQ(alerts.size(), 1u);
        BAlert* alert = dynamic_cast<BAlert*>(alerts[0]);
        ASSERT_NE(alert, nullptr);
        const xcb_window_t native = barcmds::NativeTitled(x, "Transprency")[0];
        int textRows = 0;
        BButton* ok = nullptr;
        // The button is looked up under the alert's lock, and its top edge gives the number of
        // pixel rows above it. Those rows hold the text and are the ones compared later.
        dock::Locked(alert, [&] {
            EXPECT_EQ(alert->Type(), B_INFO_ALERT);
            ok = alert->ButtonAt(0);
            ASSERT_NE(ok, nullptr);
            EXPECT_STREQ(ok->Label(), "Ok");
            EXPECT_EQ(alert->ButtonAt(1), nullptr);
            textRows = int(ok->Frame().top);
        });
        // A failed ASSERT inside the lambda returns from the lambda only. The check is repeated
        // here so that the test itself stops before it uses a null button.
        ASSERT_NE(ok, nullptr);

        // Its text, as drawn, is the text of an alert made here with the exact words, put where
        // the two do not overlap.
        BAlert* reference = new BAlert("reference", kAlertText, "Ok", nullptr, nullptr,
            B_WIDTH_AS_USUAL, B_INFO_ALERT);
        reference->Show();
        // The X server need not keep the pixels of covered window parts, so overlapping alerts
        // could not be compared reliably.
        dock::Locked(reference, [&] { reference->MoveTo(0, 0); });
        xcb_window_t referenceNative = 0;
        // Showing and moving both reach the server late. The x position is part of the condition
        // because the window may be viewable before it has moved.
        ASSERT_TRUE(WaitFor([&] {
            referenceNative = x.FindWindow("reference");
            return referenceNative != 0 && x.IsViewable(referenceNative)
                && x.Geometry(referenceNative).x == 0;
        }));
        // Different heights would mean a different layout of the text, which this reports more
        // clearly than a pixel mismatch.
        EXPECT_EQ(x.Geometry(referenceNative).height, x.Geometry(native).height);
        // A viewable window may not be painted yet, so both are read again until they match. The
        // test for empty keeps two failed reads from counting as a match.
        EXPECT_TRUE(WaitFor([&] {
            const std::vector<uint8_t> drawn = WindowPixels(x, native, textRows);
            return !drawn.empty() && drawn == WindowPixels(x, referenceNative, textRows);
        }));
        // The alert was made with new and is not deleted here, because a BWindow deletes itself
        // when it quits.
        BMessenger(reference).SendMessage(B_QUIT_REQUESTED);

        // "Ok" closes it.
        barcmds::ClickAt(x, barcmds::ViewCentre(x, native, alert, ok));
        EXPECT_TRUE(WaitFor([&] {
            return barcmds::NativeTitled(x, "Transprency").empty()
                && barcmds::WindowsTitled("Transprency").empty();
        }));
    });
}

TEST_F(BarCommands, ACancelledPanelAndMessagesOfOtherKindsChangeNothing)
{
    const std::string a = Image("a.png", 64, 64);
    const std::string picture = Picture("p.png", 64, 64);
    const std::string notes = pictures + "/notes.txt";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the dock can be told to open it.
    std::ofstream(notes) << "not an image\n";
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", a}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        BackWindow* bar = app->backWindow;
        const std::vector<BRect> before = dock::IconFrames(app);
        const xcb_window_t panel = OpenAddPanel(x);
        ASSERT_NE(panel, 0u);
        x.Key(x.KeycodeOf(XK_Escape));
        ASSERT_TRUE(WaitFor([&] { return !x.IsViewable(panel); }));

        // A ref names a directory and a leaf, so one can be made for a missing file as long as its
        // folder exists. That lets gone.png reach the bar as a well-formed message.
        auto withRef = [](uint32 what, const std::string& path) {
            BMessage message(what);
            entry_ref ref;
            EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
            message.AddRef("refs", &ref);
            return message;
        };
        BMessage messages[] = {
            BMessage(kMsgIconChosen),                         // no "refs"
            withRef(kMsgIconChosen, notes),                   // not an image
            withRef(kMsgIconChosen, pictures + "/gone.png"),  // no such file
            withRef(B_REFS_RECEIVED, picture),                // an image, but not from the panel
            BMessage(B_FOUR_CHAR('z', 'z', 'z', 'z')),
        };
        BMessenger messenger(bar);
        for (BMessage& message : messages)
            EXPECT_EQ(messenger.SendMessage(&message), B_OK);
        // The bar takes its messages in order, so passing the barrier means that the five sent
        // before it have been handled.
        ASSERT_TRUE(dock::Barrier(bar));

        const std::vector<BRect> after = dock::IconFrames(app);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_TRUE(dock::SameFrame(after[0], before[0]));
        // Every ref sent above lies in the pictures folder, so a wrongly accepted one could show
        // here even if it added no icon.
        EXPECT_EQ(LastIconFolder(app), "/boot/home");
        EXPECT_TRUE(barcmds::WindowsTitled("Transprency").empty());
        EXPECT_TRUE(barcmds::AlwaysFront(bar));
        EXPECT_EQ(app->iconSize, 100);
        EXPECT_FALSE(bar->preferencesOpen);
    });
    // The row starts with one icon, so an addition would have printed a count of 2.
    EXPECT_EQ(dock.Output().find("items in list 2"), std::string::npos);
}

TEST_F(BarCommands, CloseSavesTheIconsInTheirOrderOnScreen)
{
    const std::string a = Image("a.png", 64, 64);
    const std::string b = Image("b.png", 64, 64);
    const std::string c = Image("c.png", 64, 64);
    const std::string d = Picture("d.png", 64, 64);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"/bin", a}, {"", b}, {"/etc", c}}));
    // Declared outside the lambda because it is compared with the settings file after the dock has
    // ended.
    std::vector<Icon> onScreen;
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        ASSERT_NE(OpenAddPanel(x), 0u);
        barcmds::TypeLine(x, d);
        ASSERT_TRUE(WaitForIcons(app, 4));

        // The first icon moves one place right, as its menu's "Move to Right" does.
        VuvezWindow* first = dock::Icons(app)[0];
        BView* view = nullptr;
        // The view pointer belongs to the window and is read under its lock. The message is then
        // posted to the view through its window's queue, so it is handled in that window's thread.
        dock::Locked(first, [&] { view = first->iconView; });
        EXPECT_EQ(BMessenger(view, first).SendMessage(kMsgMoveToRight), B_OK);
        // Both the list and the frames must show the swap. Either one alone could be seen while
        // the move is half done.
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<Icon> row = Row(app);
            return row[1].image == a && row[0].frame.left < row[1].frame.left;
        }));
        ASSERT_TRUE(dock::Barrier(app->backWindow));
        onScreen = Row(app);
        // Sorted by left edge, so the file is compared with what is on screen and not with the
        // order of the list.
        std::sort(onScreen.begin(), onScreen.end(),
            [](const Icon& l, const Icon& r) { return l.frame.left < r.frame.left; });

        ASSERT_TRUE(barcmds::PressBarButton(x, barcmds::kClose));
        ASSERT_TRUE(WaitFor(
            [&] {
                BMessage saved;
                int32 count = 0;
                // The file written at the start has 3 icons, so a count of 4 can only come from
                // the new save. A file that cannot be read yet is simply tried again.
                return dockfiles::ReadSettings(&saved)
                    && saved.FindInt32("icon_number", &count) == B_OK && count == 4;
            },
            std::chrono::milliseconds(10000)));
    });
    // A failed ASSERT in the lambda does not end the test, and the vector may then be empty. This
    // stops before it is indexed.
    ASSERT_EQ(onScreen.size(), 4u);
    EXPECT_EQ(onScreen[0].image, b);
    EXPECT_EQ(onScreen[1].image, a);
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    for (int i = 0; i < 4; i++) {
        const char* image = nullptr;
        const char* shortcut = nullptr;
        ASSERT_EQ(saved.FindString(("icon_" + std::to_string(i)).c_str(), &image), B_OK);
        ASSERT_EQ(saved.FindString(("shortcut_" + std::to_string(i)).c_str(), &shortcut), B_OK);
        EXPECT_EQ(image, onScreen[i].image) << i;
        EXPECT_EQ(shortcut, onScreen[i].shortcut) << i;
    }
    // Saved once for the quit, before any icon window closed.
    const std::string& output = dock.Output();
    const std::string line = "number of iconview saved : '4'";
    const size_t at = output.find(line);
    EXPECT_NE(at, std::string::npos);
    // The search leaves out the count and starts just after the first match, so a second save
    // would be found whatever number it printed.
    EXPECT_EQ(output.find("number of iconview saved", at + 1), std::string::npos);
}

TEST_F(BarCommands, TheDockProgramAddsThroughItsPanelAndClosesWithStatusZeroWhateverIsOpen)
{
    const std::string a = Image("a.png", 64, 64);
    const std::string added = Picture("added.png", 64, 64);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", a}}));
    // Here the dock is a separate process, so the test can look only at X windows, the saved file
    // and the exit status, not at the application's objects.
    DockProcess program(x.Display());
    XClient client;
    ASSERT_TRUE(WaitFor([&] { return barcmds::NativeIcons(client).size() == 1; },
        std::chrono::milliseconds(10000)));
    ASSERT_TRUE(barcmds::PressBarButton(client, barcmds::kAdd));
    ASSERT_NE(barcmds::WaitForNewDialog(client, {}, false), 0u);
    barcmds::TypeLine(client, added);
    // The frames start at 411.5 and 511. On the server 411.5 becomes 412, and a side of 100 covers
    // 101 pixels because both edges count.
    const std::vector<XBox> row = {{412, 632, 101, 101}, {511, 632, 101, 101}};
    EXPECT_TRUE(WaitFor([&] { return barcmds::NativeIconBoxes(client) == row; },
        std::chrono::milliseconds(10000)));

    // The preferences window and a new Add panel are still open when "Close" is pressed.
    ASSERT_TRUE(barcmds::PressBarButton(client, barcmds::kSettings));
    // Waiting for the window makes sure that it really is open when "Close" is pressed.
    ASSERT_TRUE(WaitFor([&] { return barcmds::NativeTitled(client, "Preferences").size() == 1; }));
    ASSERT_TRUE(barcmds::PressBarButton(client, barcmds::kAdd));
    ASSERT_NE(barcmds::WaitForNewDialog(client, {}, false), 0u);
    ASSERT_TRUE(barcmds::PressBarButton(client, barcmds::kClose));
    // The process must have ended before the file is read, so that the save is complete.
    ASSERT_TRUE(program.WaitForExit(10));
    EXPECT_EQ(program.ExitStatus(), 0);
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    int32 count = 0;
    const char* text = nullptr;
    EXPECT_EQ(saved.FindInt32("icon_number", &count), B_OK);
    // The original icon and the added one. The second panel was never answered and must not leave
    // an entry.
    EXPECT_EQ(count, 2);
    ASSERT_EQ(saved.FindString("icon_1", &text), B_OK);
    EXPECT_EQ(std::string(text), added);
    ASSERT_EQ(saved.FindString("shortcut_1", &text), B_OK);
    EXPECT_STREQ(text, "");
}

}  // namespace

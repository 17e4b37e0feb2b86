// File panels on the real X server: names typed into Qt's dialog, the filter, the folder the panel
// opens in, cancelling, folders as choices, and two panels open at once.
#include <X11/keysym.h>
#include <sys/stat.h>
#include <xcb/xtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <QtCore/QAbstractProxyModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <storage/Entry.h>
#include <storage/FilePanel.h>
#include <storage/Path.h>

#include "support/DisplayTest.h"
#include "support/Files.h"
#include "support/RecordingWindow.h"
#include "support/XClient.h"

namespace {

constexpr uint32 kChosen = B_FOUR_CHAR('c', 'P', 'i', 'c');
constexpr uint32 kChosenByOther = B_FOUR_CHAR('c', 'P', 'i', 'o');

// Shows folders and images only, as the dock's image panels do.
class ImageFilter : public BRefFilter {
public:
    bool Filter(const entry_ref*, BNode*, struct stat*, const char* type) override
    {
        return strcmp(type, "application/x-vnd.Be-directory") == 0
            || strncmp(type, "image/", 6) == 0;
    }
};

// home/pics holds an image, a text file and a folder with another image in it.
struct Pictures {
    explicit Pictures(const TempHome& home) : folder(home.Path() + "/pics")
    {
        mkdir(folder.c_str(), 0755);
        mkdir((folder + "/sub").c_str(), 0755);
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(QString::fromStdString(folder + "/a.png"));
        image.save(QString::fromStdString(folder + "/sub/b.png"));
        write_file(folder + "/notes.txt", "not an image\n");
    }
    std::string folder;
};

// The viewable top-level windows with the title of an open (or a save) panel, bottom first.
std::vector<xcb_window_t> OpenDialogs(XClient& x, const char* title = "Open")
{
    std::vector<xcb_window_t> dialogs;
    for (xcb_window_t window : x.Stacking())
        if (x.IsViewable(window) && x.StringProperty(window, XCB_ATOM_WM_NAME) == title)
            dialogs.push_back(window);
    return dialogs;
}

// Whether the dialog has the keyboard: for the X server, and for Qt, which passes typed keys to
// the window it last saw activated.
bool HasKeyboard(XClient& x, xcb_window_t dialog)
{
    if (x.TopLevel(x.Focus()) != dialog)
        return false;
    bool active = false;
    AppHarness::OnMain([&] {
        QWindow* focus = QGuiApplication::focusWindow();
        active = focus != nullptr && focus->winId() == dialog;
    });
    return active;
}

// Waits for a dialog other than those in `others` to be shown and to have the keyboard.
xcb_window_t WaitForNewDialog(XClient& x, const std::vector<xcb_window_t>& others = {},
    const char* title = "Open")
{
    xcb_window_t found = 0;
    WaitFor([&] {
        for (xcb_window_t dialog : OpenDialogs(x, title)) {
            bool old = false;
            for (xcb_window_t other : others)
                old = old || other == dialog;
            if (!old && HasKeyboard(x, dialog))
                found = dialog;
        }
        return found != 0;
    });
    return found;
}

void KeyWithShift(XClient& x, uint8_t keycode, bool shift)
{
    const uint8_t shiftKey = x.KeycodeOf(XK_Shift_L);
    if (shift)
        xcb_test_fake_input(x.Connection(), XCB_KEY_PRESS, shiftKey, XCB_CURRENT_TIME, XCB_NONE, 0,
            0, 0);
    x.Key(keycode);
    if (shift)
        xcb_test_fake_input(x.Connection(), XCB_KEY_RELEASE, shiftKey, XCB_CURRENT_TIME, XCB_NONE,
            0, 0, 0);
    x.Sync();
}

// Types the text (letters, digits and the unshifted punctuation of paths), then Enter.
void TypeLine(XClient& x, const std::string& text)
{
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        KeyWithShift(x, x.KeycodeOf(uint32_t(upper ? c - 'A' + 'a' : c)), upper);
    }
    x.Key(x.KeycodeOf(XK_Return));
}

void Erase(XClient& x, size_t count)
{
    for (size_t i = 0; i < count; i++)
        x.Key(x.KeycodeOf(XK_BackSpace));
}

// What the shown dialog lists in its folder, once the folder has been read in full: the names
// its view shows, and how many entries the folder has. Asked of the widgets on the main thread.
struct Listing {
    std::set<std::string> shown;
    int entries = -1;
};

Listing ShownListing()
{
    Listing listing;
    AppHarness::OnMain([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog == nullptr || !dialog->isVisible())
                continue;
            auto view = dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
            auto proxy = view != nullptr ? qobject_cast<QAbstractProxyModel*>(view->model())
                                         : nullptr;
            if (proxy == nullptr)
                continue;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < proxy->rowCount(root); row++)
                listing.shown.insert(proxy->index(row, 0, root).data().toString().toStdString());
            listing.entries = proxy->sourceModel()->rowCount(proxy->mapToSource(root));
        }
    });
    return listing;
}

std::vector<std::string> RefsOf(const BMessage& message)
{
    std::vector<std::string> paths;
    entry_ref ref;
    for (int32 i = 0; message.FindRef("refs", i, &ref) == B_OK; i++)
        paths.push_back(BPath(&ref).Path());
    return paths;
}

}  // namespace

// One test's world: the display test's home with the pictures, its X server and application, and
// a window that records what the panels send it.
class FilePanel : public DisplayTest {
protected:
    void RunPanelTest(
        const std::function<void(XClient&, RecordingWindow*, BMessenger&, const Pictures&)>& steps)
    {
        Pictures pictures(home);
        Run([&] {
            XClient x;
            auto window = new RecordingWindow(BRect(0, 0, 49, 49), "target");
            window->Show();
            BMessenger target(window);
            steps(x, window, target, pictures);
        });
    }
};

TEST_F(FilePanel, TypedNamesOpenInTheFolderGivenAndOnlyWhatTheFilterAcceptsIsSent)
{
    RunPanelTest([](XClient& x, RecordingWindow* window, BMessenger& target,
                     const Pictures& pictures) {
        BMessage message(kChosen);
        ImageFilter filter;
        BFilePanel panel(B_OPEN_PANEL, &target, NULL, 0, false, &message, &filter);
        EXPECT_EQ(panel.SetPanelDirectory(pictures.folder.c_str()), B_OK);
        panel.Show();
        EXPECT_TRUE(panel.IsShowing());
        const xcb_window_t dialog = WaitForNewDialog(x);
        ASSERT_NE(dialog, 0u);

        // The list shows the folder and the image, not the text file.
        Listing listing;
        EXPECT_TRUE(WaitFor([&] { return (listing = ShownListing()).entries == 3; }));
        EXPECT_EQ(listing.shown, (std::set<std::string>{"a.png", "sub"}));

        // The text file exists but the filter rejects it: typed by hand it is still not sent,
        // and the panel stays open. The image after it is the first message to arrive.
        TypeLine(x, "notes.txt");
        Erase(x, strlen("notes.txt"));
        TypeLine(x, "a.png");
        ASSERT_TRUE(window->WaitForCount(1));
        ASSERT_TRUE(AppHarness::Barrier(window));
        const std::vector<BMessage> received = window->Messages();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].what, kChosen);
        EXPECT_EQ(RefsOf(received[0]), std::vector<std::string>{pictures.folder + "/a.png"});

        // Hidden once done; the panel says so at once and the dialog goes from the screen.
        EXPECT_FALSE(panel.IsShowing());
        EXPECT_TRUE(WaitFor([&] { return !x.IsViewable(dialog); }));
    });
}

TEST_F(FilePanel, DismissingSendsCancelAndDeletingThePanelClosesItsDialog)
{
    RunPanelTest([](XClient& x, RecordingWindow* window, BMessenger& target,
                     const Pictures& pictures) {
        BMessage message(kChosen);
        auto panel = new BFilePanel(B_OPEN_PANEL, &target, NULL, 0, false, &message);
        panel->Show();
        xcb_window_t dialog = WaitForNewDialog(x);
        ASSERT_NE(dialog, 0u);
        x.Key(x.KeycodeOf(XK_Escape));
        ASSERT_TRUE(window->WaitForCount(1));
        const BMessage cancel = window->Messages()[0];
        EXPECT_EQ(cancel.what, uint32(B_CANCEL));
        int32 oldWhat = 0;
        EXPECT_EQ(cancel.FindInt32("old_what", &oldWhat), B_OK);
        EXPECT_EQ(uint32(oldWhat), kChosen);
        EXPECT_FALSE(panel->IsShowing());
        EXPECT_TRUE(WaitFor([&] { return !x.IsViewable(dialog); }));

        panel->Show();
        dialog = WaitForNewDialog(x);
        ASSERT_NE(dialog, 0u);
        delete panel;
        EXPECT_TRUE(WaitFor([&] { return OpenDialogs(x).empty(); }));
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(window->Messages().size(), 1u);
    });
}

TEST_F(FilePanel, FoldersAreChosenOnlyWhenTheNodeFlavoursAllowIt)
{
    RunPanelTest([](XClient& x, RecordingWindow* window, BMessenger& target,
                     const Pictures& pictures) {
        BMessage message(kChosen);

        // Files only (the default flavours): a folder's name opens the folder; the next name is
        // taken in it.
        {
            BFilePanel panel(B_OPEN_PANEL, &target, NULL, 0, false, &message);
            panel.SetPanelDirectory(pictures.folder.c_str());
            panel.Show();
            ASSERT_NE(WaitForNewDialog(x), 0u);
            TypeLine(x, "sub");
            TypeLine(x, "b.png");
            ASSERT_TRUE(window->WaitForCount(1));
            EXPECT_EQ(RefsOf(window->Messages()[0]),
                std::vector<std::string>{pictures.folder + "/sub/b.png"});
        }
        EXPECT_TRUE(WaitFor([&] { return OpenDialogs(x).empty(); }));

        // Any node, as "Modify Shortcut" asks: the folder itself is the choice.
        {
            BFilePanel panel(B_OPEN_PANEL, &target, NULL, B_ANY_NODE, false, &message);
            panel.SetPanelDirectory(pictures.folder.c_str());
            panel.Show();
            ASSERT_NE(WaitForNewDialog(x), 0u);
            TypeLine(x, "sub");
            ASSERT_TRUE(window->WaitForCount(2));
            EXPECT_EQ(RefsOf(window->Messages()[1]),
                std::vector<std::string>{pictures.folder + "/sub"});
        }
    });
}

TEST_F(FilePanel, TwoPanelsOpenAtOnceEachSendTheirOwnChoice)
{
    RunPanelTest([](XClient& x, RecordingWindow* window, BMessenger& target,
                     const Pictures& pictures) {
        BMessage first(kChosen);
        BMessage second(kChosenByOther);
        ImageFilter filter;

        // The first opens in the home folder ("/boot/home" is the platform's name for it); the
        // second in the pictures folder. Both stay on screen together.
        BFilePanel one(B_OPEN_PANEL, &target, NULL, 0, false, &first, &filter);
        EXPECT_EQ(one.SetPanelDirectory("/boot/home"), B_OK);
        one.Show();
        const xcb_window_t dialogOne = WaitForNewDialog(x);
        ASSERT_NE(dialogOne, 0u);
        BFilePanel two(B_OPEN_PANEL, &target, NULL, 0, false, &second, &filter);
        entry_ref folder;
        ASSERT_EQ(get_ref_for_path(pictures.folder.c_str(), &folder), B_OK);
        EXPECT_EQ(two.SetPanelDirectory(&folder), B_OK);
        two.Show();
        const xcb_window_t dialogTwo = WaitForNewDialog(x, {dialogOne});
        ASSERT_NE(dialogTwo, 0u);
        EXPECT_EQ(OpenDialogs(x).size(), 2u);

        // A full path typed into the second; a path below its folder typed into the first.
        TypeLine(x, pictures.folder + "/sub/b.png");
        ASSERT_TRUE(window->WaitForCount(1));
        EXPECT_TRUE(x.IsViewable(dialogOne));
        x.SetFocus(dialogOne);
        ASSERT_TRUE(WaitFor([&] { return HasKeyboard(x, dialogOne); }));
        TypeLine(x, "pics/a.png");

        ASSERT_TRUE(window->WaitForCount(2));

        const std::vector<BMessage> received = window->Messages();
        EXPECT_EQ(received[0].what, kChosenByOther);
        EXPECT_EQ(RefsOf(received[0]), std::vector<std::string>{pictures.folder + "/sub/b.png"});
        EXPECT_EQ(received[1].what, kChosen);
        EXPECT_EQ(RefsOf(received[1]), std::vector<std::string>{pictures.folder + "/a.png"});
    });
}

TEST_F(FilePanel, SavePanelSendsTheFolderAndTheNameTyped)
{
    RunPanelTest([](XClient& x, RecordingWindow* window, BMessenger& target,
                     const Pictures& pictures) {
        BMessage message(kChosen);
        BFilePanel panel(B_SAVE_PANEL, &target, NULL, 0, false, &message);
        panel.SetPanelDirectory(pictures.folder.c_str());
        panel.Show();
        ASSERT_NE(WaitForNewDialog(x, {}, "Save"), 0u);
        // A folder's name opens it; the name after it is saved there.
        TypeLine(x, "sub");
        TypeLine(x, "new.png");
        ASSERT_TRUE(window->WaitForCount(1));
        const BMessage saved = window->Messages()[0];
        EXPECT_EQ(saved.what, kChosen);
        entry_ref folder;
        ASSERT_EQ(saved.FindRef("directory", &folder), B_OK);
        EXPECT_STREQ(BPath(&folder).Path(), (pictures.folder + "/sub").c_str());
        const char* name = NULL;
        ASSERT_EQ(saved.FindString("name", &name), B_OK);
        EXPECT_STREQ(name, "new.png");
        EXPECT_FALSE(panel.IsShowing());
    });
}

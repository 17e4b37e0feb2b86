// The icon's commands: remove, move left or right, and choose a new target or image in a panel.
#include "VuvezView.h"

#include "DockImageFilter.h"
#include "FilePanels.h"
#include "VuvezWindow.h"

#include <dock/app/DockCodes.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/bar/RowGeometry.h>
#include <interface/Bitmap.h>
#include <storage/Entry.h>
#include <storage/FilePanel.h>
#include <storage/Path.h>
#include <translation/TranslationUtils.h>

// Carries out the commands that reach an icon's view as messages. Removing or moving an icon
// concerns the whole row, so the bar is told by a message that also carries the icon sizes.
// Choosing a target or an image takes two rounds: the command opens a file panel, and the panel's
// answer comes back here as a second message. The two paths are changed inside the row's lock,
// while the bitmap belongs to the view.
void VuvezView::MessageReceived(BMessage* message)
{
    switch (message->what) {
        case kMsgRemove:
            _Remove();
            break;
        case kMsgMoveToRight:
            _Swap(+1);
            break;
        case kMsgMoveToLeft:
            _Swap(-1);
            break;
        case kMsgModifyShortcut:
            _OpenShortcutPanel();
            break;
        case kMsgModifyIcon:
            _OpenImagePanel();
            break;
        case kMsgShortcutChosen:
            _ChangeShortcut(message);
            break;
        case kMsgImageChosen:
            _ChangeImage(message);
            break;
        default:
            break;
    }
}

// Row changes run on the bar's thread: an icon never waits for the bar's lock or for another
// icon's, since the bar may at that moment be waiting for this very window.
void VuvezView::_PostToBar(BMessage* message)
{
    VuvezApplication* app = dock_app();
    // The bar's pointer is read inside the row's lock, but the send comes after its release, so a
    // wait for room in the bar's queue never holds up the row. The send does not wait for an
    // answer.
    const BMessenger bar =
        app->row.WithLocked([app](RowState&) { return BMessenger(app->backWindow); });
    message->AddInt32("size", iconSize);
    message->AddInt32("expanded", expandedIconSize);
    bar.SendMessage(message, (BHandler*)nullptr, B_INFINITE_TIMEOUT);
}

void VuvezView::_Remove()
{
    VuvezWindow* window = _Window();
    // The icon leaves the list before the bar is told, so the bar finds a row without it.
    dock_app()->row.WithLocked([window](RowState& row) { row.iconWindows.RemoveItem(window); });
    BMessage layout(kMsgRowRemoved);
    _PostToBar(&layout);
    // Quitting destroys the window and this view with it, so it must stay the last step.
    Window()->Quit();
}

void VuvezView::_Swap(int32 direction)
{
    BMessage swap(kMsgRowSwap);
    // The address only tells the bar which icon to move; the list is not touched here.
    swap.AddPointer("window", _Window());
    swap.AddInt32("direction", direction);
    _PostToBar(&swap);
}

void VuvezView::_OpenShortcutPanel()
{
    shortcutPanel =
        panels::Show(this, kMsgShortcutChosen, B_ANY_NODE, nullptr, panels::LastFolder(false));
    fPanels.push_back(shortcutPanel);
}

void VuvezView::_OpenImagePanel()
{
    DockImageFilter* filter = new DockImageFilter;
    imagePanel = panels::Show(this, kMsgImageChosen, 0, filter, panels::LastFolder(true));
    fPanels.push_back(imagePanel);
    fFilters.push_back(filter);
}

void VuvezView::_ChangeShortcut(BMessage* message)
{
    entry_ref ref;
    // Only the first ref counts, and a message without one changes nothing.
    if (message->FindRef("refs", &ref) != B_OK)
        return;
    BPath path(&ref);
    BPath parent;
    path.GetParent(&parent);
    VuvezWindow* window = _Window();
    dock_app()->row.WithLocked([&](RowState& row) {
        row.PathsOf(window).shortcutPath = path.Path();
        // A path without a parent, such as the root, leaves the remembered folder as it was.
        if (parent.InitCheck() == B_OK)
            row.lastShortcutFolder = parent.Path();
    });
}

void VuvezView::_ChangeImage(BMessage* message)
{
    BPath path, folder;
    BBitmap* image = panels::ChosenImage(message, &path, &folder);
    if (image == nullptr)
        return;
    // The window's shape below is taken from the new path.
    dock_app()->row.WithLocked([&](RowState& row) {
        row.PathsOf(_Window()).imagePath = path.Path();
        if (folder.InitCheck() == B_OK)
            row.lastIconFolder = folder.Path();
    });
    // The old bitmap goes only once its replacement has loaded, so a failed choice keeps the
    // current picture.
    delete bitmap;
    bitmap = image;

    VuvezWindow* window = _Window();
    if (!row::IsShaped(image->Bounds())) {
        // With this flag off, resizing no longer renews the clip. One clip at the expanded size
        // therefore has to serve the icon both zoomed and at rest.
        window->transparent = false;
        window->ClipToImage(BRect(0, 0, expandedIconSize, expandedIconSize), path.Path());
    } else {
        window->transparent = true;
    }
    // The size stays the same; the call matters for a transparent window, which takes its shape
    // from the new path here.
    window->ResizeOnScaledView(Bounds());
}

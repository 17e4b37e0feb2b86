// The bar's commands: its buttons, the Add panel's choice, the preferences' choices, and the row
// changes that icon windows hand to the bar's thread.
#include "BackWindow.h"

#include "RowGeometry.h"
#include "RowWindows.h"

#include <algorithm>
#include <dock/app/DockCodes.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <dock/app/VuvezApplication.h>
#include <dock/icons/DockImageFilter.h>
#include <dock/icons/FilePanels.h>
#include <dock/icons/VuvezWindow.h>
#include <interface/Alert.h>
#include <interface/Bitmap.h>
#include <interface/Screen.h>
#include <dock/settings/DockPreferencesWindow.h>
#include <dock/settings/DockSlider.h>
#include <storage/Entry.h>
#include <storage/FilePanel.h>
#include <storage/Path.h>
#include <translation/TranslationUtils.h>

#include <cstdio>

void BackWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
        case kMsgAddIconPressed:
            _OpenImagePanel();
            break;
        case kMsgIconChosen:
            _AddChosenIcon(message);
            break;
        case kMsgSettingsPressed:
            _OpenPreferences();
            break;
        case kMsgClosePressed:
            if (LockLooper()) {
                QuitRequested();
                UnlockLooper();
            }
            break;
        case kMsgAlwaysFront:
            SetFront(true);
            break;
        case kMsgNotAlwaysFront:
            SetFront(false);
            break;
        case kMsgIconSize:
            _SetIconSize(message);
            break;
        case kMsgRowRemoved:
            _RowRemoved(message);
            break;
        case kMsgRowSwap:
            _RowSwap(message);
            break;
        case kMsgLayOutRow:
            fLayoutPosted = false;
            MoveAndResizeAllAtGoodPlace();
            break;
        case kMsgSaveNow:
            // Once the quit has saved, the icon windows may be going: nothing more to save.
            if (!dock_app()->settingsSavedForQuit) {
                BMessage settings;
                SaveInitSettings(&settings);
            }
            break;
        default:
            break;
    }
}

void BackWindow::_OpenImagePanel()
{
    // Panels the user has finished with go now; open ones stay (each Add opens its own).
    for (auto it = fPanels.begin(); it != fPanels.end();) {
        if (it->first->IsShowing()) {
            ++it;
            continue;
        }
        delete it->first;
        delete it->second;
        it = fPanels.erase(it);
    }
    DockImageFilter* filter = new DockImageFilter;
    fPanels.emplace_back(panels::Show(this, kMsgIconChosen, 0, filter, panels::LastFolder(true)),
        filter);
}

void BackWindow::_AddChosenIcon(BMessage* message)
{
    BPath path, folder;
    BBitmap* image = panels::ChosenImage(message, &path, &folder);
    if (image == nullptr)
        return;
    const bool transparent = row::IsShaped(image->Bounds());
    if (!transparent) {
        BAlert* alert = new BAlert("Transprency",
            "image resolution is too high, transparency,\n"
            "\t\t\t\t\t\t\t\t\t\t\t\t\tdisabled for this icon.",
            "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
        alert->Show();
    }
    _AppendIcon(path.Path(), "", transparent);

    if (folder.InitCheck() == B_OK)
        dock_app()->row.WithLocked([&](RowState& row) { row.lastIconFolder = folder.Path(); });
    delete image;
}

void BackWindow::_OpenPreferences()
{
    if (preferencesOpen)
        return;
    const BRect frame = Frame();
    preferencesWindow = new DockPreferencesWindow(BRect(5, frame.top - 197, 170, frame.top));
    preferencesWindow->Show();
    preferencesOpen = true;
}

void BackWindow::_SetIconSize(BMessage* message)
{
    // The slider's value as it was committed travels in the message; the preferences window may
    // have closed (and its slider gone) before the bar reads it. Without one the slider is read,
    // inside the row's lock: the window clears preferencesOpen inside it before it goes.
    VuvezApplication* app = dock_app();
    int32 value = 0;
    if (message->FindInt32("be:value", &value) != B_OK) {
        const bool open = app->row.WithLocked([&](RowState&) {
            if (!preferencesOpen)
                return false;
            value = preferencesWindow->iconSizeSlider->Value();
            return true;
        });
        if (!open)
            return;
    }
    printf("icon size = %f\n", double(value));
    app->iconSize = value;
    app->expandedIconSize = (value * 3) / 2;
    MoveAndResizeAllAtGoodPlace();
}

void BackWindow::_RowRemoved(BMessage* message)
{
    int32 size = dock_app()->iconSize;
    int32 expanded = dock_app()->expandedIconSize;
    message->FindInt32("size", &size);
    message->FindInt32("expanded", &expanded);
    _LayOutRow(size, expanded);
}

void BackWindow::_RowSwap(BMessage* message)
{
    void* pointer = nullptr;
    int32 direction = 0;
    int32 size = dock_app()->iconSize;
    if (message->FindPointer("window", &pointer) != B_OK
        || message->FindInt32("direction", &direction) != B_OK)
        return;
    message->FindInt32("size", &size);
    // Neighbours stand the row's size apart, smaller than the icon size while the row is fitted.
    size = std::min<int32>(size, dock_app()->rowIconSize);

    BMessenger self, neighbour;
    const bool valid = dock_app()->row.WithLocked([&](RowState& row) {
        const int32 i = row.iconWindows.IndexOf(pointer);
        const int32 j = i + (direction < 0 ? -1 : 1);
        if (i < 0 || j < 0 || j >= row.iconWindows.CountItems())
            return false;
        self = BMessenger(static_cast<VuvezWindow*>(row.iconWindows.ItemAt(i)));
        neighbour = BMessenger(static_cast<VuvezWindow*>(row.iconWindows.ItemAt(j)));
        row.iconWindows.SwapItems(i, j);
        return true;
    });
    if (!valid)
        return;
    const float step = float(direction < 0 ? -size : size);
    row::WithWindow(self, [step](VuvezWindow* window) { window->MoveBy(step, 0); });
    row::WithWindow(neighbour, [step](VuvezWindow* window) { window->MoveBy(-step, 0); });
}

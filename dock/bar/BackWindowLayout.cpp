// The icon row: the full layout and the creation of icon windows at the row's right end.
#include "BackWindow.h"

#include "RowGeometry.h"
#include "RowWindows.h"

#include <dock/app/DockCodes.h>
#include <dock/app/VuvezApplication.h>
#include <dock/icons/VuvezWindow.h>
#include <interface/Bitmap.h>
#include <interface/Screen.h>
#include <translation/TranslationUtils.h>

#include <cstdio>

// Places the icon windows as one centred row. Layout and append both start from a snapshot of
// messengers and then lock the windows one at a time, so the row's lock is not held while a window
// moves. A layout computes each place from index and count, while an append shifts the present
// icons left and adds one at the right end, posting a full layout when the row would not fit.
std::vector<BMessenger> row::Snapshot()
{
    return dock_app()->row.WithLocked([](RowState& row) {
        std::vector<BMessenger> windows;
        windows.reserve(size_t(row.iconWindows.CountItems()));
        for (int32 i = 0; i < row.iconWindows.CountItems(); i++)
            windows.emplace_back(static_cast<VuvezWindow*>(row.iconWindows.ItemAt(i)));
        return windows;
    });
}

void BackWindow::MoveAndResizeAllAtGoodPlace()
{
    _LayOutRow(dock_app()->iconSize, dock_app()->expandedIconSize);
}

void BackWindow::_LayOutRow(int32 size, int32 expanded)
{
    const std::vector<BMessenger> windows = row::Snapshot();
    const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    const float width = screen.right - screen.left;
    const float height = screen.bottom - screen.top;
    const int32 n = int32(windows.size());
    // The requested size is an upper limit: 20 icons of 64 on a width of 1023 shrink to (1023 -
    // 142) / 20 = 44.
    size = row::FittingSize(width, n, size);
    // Stored before the windows change, because the icon views compare their bounds with it to
    // tell whether they are at rest.
    dock_app()->rowIconSize = size;
    // With height 767, size 44 and expanded 96 the top is 687; zooming moves it up 26, so the icon
    // ends at 757.
    const float top = row::top(height, size, expanded);
    for (int32 i = 0; i < n; i++) {
        // A window that has gone since the snapshot is skipped, and its slot stays empty until the
        // next layout.
        row::WithWindow(windows[i], [&](VuvezWindow* window) {
            window->ResizeTo(size, size);
            window->MoveTo(row::left(width, n, size, i), top);
        });
    }
}

void BackWindow::AddIcon(const char* shortcutPath, const char* imagePath, int32)
{
    BBitmap* image = BTranslationUtils::GetBitmap(imagePath);
    if (image == nullptr)
        return;
    const bool transparent = row::IsShaped(image->Bounds());
    _AppendIcon(imagePath, shortcutPath, transparent);
    delete image;
}

void BackWindow::_AppendIcon(const char* imagePath, const char* shortcutPath, bool transparent)
{
    const int32 s = dock_app()->iconSize;
    const std::vector<BMessenger> windows = row::Snapshot();
    const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    const float width = screen.right - screen.left;
    // A row that would no longer fit beside the bar is laid out anew at a size that does.
    const bool fits = dock_app()->rowIconSize == s
        && row::FittingSize(width, int32(windows.size()) + 1, s) == s;
    BRect last;
    bool haveLast = false;
    for (const BMessenger& icon : windows) {
        if (!fits)
            break;
        haveLast = row::WithWindow(icon, [&](VuvezWindow* window) {
            // Half a size left for the old icons and a full size added at the right keep the row
            // centred.
            window->MoveBy(-row::half(s), 0);
            last = window->Frame();
        }) || haveLast;
    }

    const float top = row::top(screen.bottom - screen.top, s, dock_app()->expandedIconSize);
    BRect frame;
    // Also taken when the row does not fit; the centred place then lasts only until the posted
    // layout.
    if (!haveLast) {
        frame.Set(width * 0.5f - row::half(s), top, width * 0.5f + row::half(s), top + s);
    } else {
        const float left = float(int32(last.right));
        frame.Set(left, top, left + s, top + s);
    }

    VuvezWindow* window = new VuvezWindow(frame, imagePath, shortcutPath, transparent);
    window->Show();
    if (window->LockLooper()) {
        window->SetFeel(alwaysFront ? B_FLOATING_ALL_WINDOW_FEEL : B_NORMAL_WINDOW_FEEL);
        window->UnlockLooper();
    }
    const int32 count = dock_app()->row.WithLocked([window](RowState& row) {
        row.iconWindows.AddItem(window);
        return row.iconWindows.CountItems();
    });
    printf("items in list %d \n", int(count));
    // Once for all the icons added meanwhile: the start-up adds every stored icon in turn, and a
    // layout per icon resized (and so redrew and reshaped) every icon once per icon.
    if (!fits && !fLayoutPosted) {
        // MessageReceived clears this before it lays out, so an icon added later can post again.
        // The new window is already in the list, so the layout includes it.
        fLayoutPosted = true;
        PostMessage(kMsgLayOutRow);
    }
}

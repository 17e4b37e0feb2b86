// The icon window: construction, quitting, redrawing on resize, shrinking, and its shape.
#include "VuvezWindow.h"

#include "VuvezView.h"

#include <app/AppDefs.h>
#include <dock/app/DockCodes.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <dock/app/VuvezApplication.h>
#include <bitmap/Experimental.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <translation/TranslationUtils.h>

VuvezWindow::VuvezWindow(BRect frame, const char* imagePath_, const char* shortcutPath_,
    bool transparent_)
    : BWindow(frame, "Vuvez", B_TITLED_WINDOW,
        B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK | B_NOT_CLOSABLE | B_NOT_ZOOMABLE
            | kDockWindowFlag,
        B_CURRENT_WORKSPACE),
      iconView(nullptr),
      transparent(transparent_)
{
    SetLook(B_NO_BORDER_WINDOW_LOOK);
    iconView = new VuvezView(Bounds(), imagePath_, shortcutPath_);
    AddChild(iconView);
    if (transparent)
        ClipToImage(Bounds(), imagePath_);
    dock_app()->row.WithLocked([&](RowState& row) {
        row.PathsOf(this) = IconPaths{shortcutPath_, imagePath_};
    });
}

VuvezWindow::~VuvezWindow()
{
    // Leave the row before going, so that nothing reads this window once it is destroyed.
    dock_app()->row.WithLocked([this](RowState& row) { row.iconWindows.RemoveItem(this); });
}

IconPaths& RowState::PathsOf(VuvezWindow* window)
{
    return window->fPaths;
}

IconPaths VuvezWindow::Paths()
{
    return dock_app()->row.WithLocked([this](RowState& row) { return row.PathsOf(this); });
}

void VuvezWindow::MessageReceived(BMessage*)
{
    // Every command of an icon goes to its view.
}

bool VuvezWindow::QuitRequested()
{
    BMessage quit(B_QUIT_REQUESTED);
    be_app_messenger.SendMessage(&quit, (BHandler*)nullptr, B_INFINITE_TIMEOUT);
    // A close request that reaches this window first (the window manager's, a session's) would
    // take the icon out of the row before the bar saves it: agree only once the quit has saved,
    // or when there is no bar left to save.
    VuvezApplication* app = dock_app();
    const bool barGone =
        app->row.WithLocked([app](RowState&) { return app->backWindow == nullptr; });
    return app->settingsSavedForQuit || barGone;
}

void VuvezWindow::FrameResized(float, float)
{
    iconView->Draw(Bounds());
    if (transparent)
        RefreshShape();
}

void VuvezWindow::WindowActivated(bool active)
{
    if (!active && iconView->IsZoomed())
        Shrink(transparent);
}

void VuvezWindow::Shrink(bool reshape)
{
    const int32 s = dock_app()->rowIconSize;
    const int32 e = iconView->expandedIconSize;
    const float d = float((e - s) / 2);
    SetLook(B_NO_BORDER_WINDOW_LOOK);
    ResizeTo(s, s);
    MoveBy(d, d);
    if (reshape)
        ResizeOnScaledView(iconView->Bounds());
}

void VuvezWindow::ResizeOnScaledView(BRect rect)
{
    ResizeTo(rect.right - rect.left, rect.bottom - rect.top);
    if (transparent)
        RefreshShape();
}

void VuvezWindow::RefreshShape()
{
    ClipToImage(Bounds(), Paths().imagePath.String());
}

void VuvezWindow::ClipToImage(BRect rect, const char* path)
{
    BPicture* picture = ClippedPicture(rect, path);
    if (picture == nullptr)
        return;
    ClipWindowToPicture(picture, BPoint(0, 0), 0);
    delete picture;
}

BPicture* VuvezWindow::ClippedPicture(BRect rect, const char* path)
{
    BBitmap* image = BTranslationUtils::GetBitmap(path);
    if (image == nullptr)
        return nullptr;
    BView* view = new BView(rect, "", B_FOLLOW_NONE, 0);
    AddChild(view);
    BPicture* picture = new BPicture;
    view->BeginPicture(picture);
    view->SetHighColor(B_TRANSPARENT_COLOR);
    view->SetDrawingMode(B_OP_OVER);
    BExperimental::blend_bitmap_color(image, B_TRANSPARENT_COLOR, 0);
    view->DrawBitmapAsync(image, rect);
    view->Sync();
    view->EndPicture();
    RemoveChild(view);
    delete view;
    delete image;
    return picture;
}

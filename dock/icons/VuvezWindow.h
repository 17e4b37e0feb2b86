// One shortcut's borderless window: its view, its two paths and whether it takes its image's shape.
#pragma once

#include <dock/app/Row.h>
#include <interface/Rect.h>
#include <interface/Window.h>

class BPicture;
class VuvezView;

class VuvezWindow : public BWindow {
public:
    VuvezWindow(BRect frame, const char* imagePath, const char* shortcutPath, bool transparent);
    ~VuvezWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void FrameResized(float width, float height) override;
    void WindowActivated(bool active) override;

    // A new picture of the image at `path`, drawn into `rect` with its transparent pixels left
    // unpainted; the caller owns it. Null when the image does not read.
    BPicture* ClippedPicture(BRect rect, const char* path);
    void ResizeOnScaledView(BRect rect);
    // Clips the window to its image at its current size (a no-op when the image no longer reads).
    void RefreshShape();
    // Shrinks a zoomed icon back to rest; takes the shape again when `reshape` is set.
    void Shrink(bool reshape);

    // A copy of the window's two paths, read inside the row's lock.
    IconPaths Paths();

    VuvezView* iconView;
    bool transparent;

    // Clips the window to the image at `path` drawn into `rect`; an image that no longer reads
    // leaves the current clip in place.
    void ClipToImage(BRect rect, const char* path);

private:
    friend struct RowState;

    // The icon's target and image, as used by its view and saved in the settings: part of the
    // row's state, reached only through RowState::PathsOf.
    IconPaths fPaths;
};

// The view of an icon window: draws the image, zooms under the pointer, launches the target,
// opens the icon menu and runs the icon's commands.
#pragma once

#include <interface/View.h>
#include <kernel/OS.h>
#include <support/String.h>

#include <vector>

class BBitmap;
class BFilePanel;
class BRefFilter;
class VuvezWindow;

class VuvezView : public BView {
public:
    VuvezView(BRect frame, const char* imagePath, const char* shortcutPath);
    ~VuvezView() override;

    void MessageReceived(BMessage* message) override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragged) override;
    void Pulse() override;

    void Launch();
    static int32 resizeThread(void* data);

    bool IsAtRest() const;
    bool IsZoomed() const;

    // The two paths are the window's (VuvezWindow::Paths); the metrics are copies of the
    // application's, taken at every drawing.
    int32 iconSize;
    int32 expandedIconSize;
    BBitmap* bitmap;
    thread_id zoomThread;
    BFilePanel* imagePanel;
    BFilePanel* shortcutPanel;

private:
    VuvezWindow* _Window() const;
    void _Grow();
    void _ShowMenu();
    void _Remove();
    void _Swap(int32 direction);
    void _OpenShortcutPanel();
    void _OpenImagePanel();
    void _ChangeShortcut(BMessage* message);
    void _ChangeImage(BMessage* message);
    void _PostToBar(BMessage* message);

    // Every panel this view opened, and their filters: a later request leaves an earlier panel
    // open (both deliver here), so they go only with the view.
    std::vector<BFilePanel*> fPanels;
    std::vector<BRefFilter*> fFilters;
};

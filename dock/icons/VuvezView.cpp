// The icon view: construction, drawing, the hover zoom, the clicks and the launch of the target.
#include "VuvezView.h"

#include "DockIconMenu.h"
#include "PulseLine.h"
#include "VuvezWindow.h"

#include <dock/bar/RowWindows.h>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <app/Roster.h>
#include <dock/app/TraceText.h>
#include <dock/app/VuvezApplication.h>
#include <interface/Bitmap.h>
#include <interface/MenuItem.h>
#include <storage/Entry.h>
#include <storage/File.h>
#include <storage/FilePanel.h>
#include <storage/Node.h>
#include <storage/NodeInfo.h>
#include <storage/StorageDefs.h>
#include <translation/TranslationUtils.h>

#include <cstdio>

namespace {

// What a zoom thread needs: the window reached through the registry (so a window that has gone
// in the meantime fails the lock instead of being touched) and the view it belongs to.
struct ZoomRequest {
    BMessenger window;
    VuvezView* view;
};

}  // namespace

VuvezView::VuvezView(BRect frame, const char* imagePath_, const char* shortcutPath_)
    : BView(frame, "", B_FOLLOW_ALL_SIDES,
        B_WILL_DRAW | B_PULSE_NEEDED | B_FRAME_EVENTS | B_SUBPIXEL_PRECISE),
      bitmap(nullptr),
      zoomThread(-1),
      imagePanel(nullptr),
      shortcutPanel(nullptr)
{
    printf("%s\n", TraceText(imagePath_).String());
    iconSize = dock_app()->iconSize;
    expandedIconSize = dock_app()->expandedIconSize;
    bitmap = BTranslationUtils::GetBitmap(imagePath_);
}

VuvezView::~VuvezView()
{
    for (BFilePanel* panel : fPanels)
        delete panel;
    for (BRefFilter* filter : fFilters)
        delete filter;
    delete bitmap;
}

VuvezWindow* VuvezView::_Window() const
{
    return static_cast<VuvezWindow*>(Window());
}

bool VuvezView::IsAtRest() const
{
    const float rest = float(dock_app()->rowIconSize);
    return Bounds() == BRect(0, 0, rest, rest);
}

bool VuvezView::IsZoomed() const
{
    return Bounds() == BRect(0, 0, float(expandedIconSize), float(expandedIconSize));
}

void VuvezView::Draw(BRect)
{
    iconSize = dock_app()->iconSize;
    expandedIconSize = dock_app()->expandedIconSize;
    if (bitmap == nullptr)
        return;
    DrawBitmapAsync(bitmap, Bounds());
    Sync();
}

void VuvezView::MouseMoved(BPoint, uint32 transit, const BMessage*)
{
    BPoint point;
    uint32 buttons = 0;
    GetMouse(&point, &buttons, true);
    if (zoomThread >= 0)
        kill_thread(zoomThread);
    if (point.x > 0 && point.y > 0 && IsAtRest()) {
        ZoomRequest* request = new ZoomRequest{BMessenger(Window()), this};
        zoomThread = spawn_thread(resizeThread, "draw", B_NORMAL_PRIORITY, request);
        if (zoomThread >= 0)
            resume_thread(zoomThread);
        else
            delete request;
    }
    if (transit == B_OUTSIDE_VIEW)
        printf("B_OUTSIDE_VIEW\n");
    if (transit == B_INSIDE_VIEW)
        Window()->Activate(true);
    else if (transit == B_EXITED_VIEW || transit == B_OUTSIDE_VIEW)
        Window()->Activate(false);
}

int32 VuvezView::resizeThread(void* data)
{
    ZoomRequest* request = static_cast<ZoomRequest*>(data);
    // A killed thread cannot take the lock; a removed window fails it too.
    VuvezView* view = request->view;
    row::WithWindow(request->window, [view](VuvezWindow*) {
        if (view->IsAtRest())
            view->_Grow();
    });
    delete request;
    return 0;
}

void VuvezView::_Grow()
{
    VuvezWindow* window = _Window();
    const float d = float((dock_app()->rowIconSize - expandedIconSize) / 2);
    window->ResizeTo(expandedIconSize, expandedIconSize);
    window->MoveBy(d, d);
    window->ResizeOnScaledView(Bounds());
    window->SetLook(B_FLOATING_WINDOW_LOOK);
    char name[B_FILE_NAME_LENGTH] = "";
    BEntry entry(window->Paths().shortcutPath.String(), false);
    entry.GetName(name);
    window->SetTitle(name);
}

void VuvezView::Pulse()
{
    BPoint point;
    uint32 buttons = 0;
    GetMouse(&point, &buttons, false);
    // Formatted before the stream is taken, since every icon writes this line on the same beat
    // and the others would sleep on its lock; and not by printf, whose float path, cold after
    // half a second asleep, cost about a tenth of the dock's time at rest.
    char line[kPulseLineSize];
    fwrite(line, 1, FormatPulseLine(line, point), stdout);
    if (!IsZoomed())
        return;
    const BRect bounds = Bounds();
    if (point.x < 0 || (point.x > bounds.right - bounds.left && point.y > bounds.bottom)
        || !Window()->IsActive())
        _Window()->Shrink(true);
}

void VuvezView::MouseDown(BPoint)
{
    BPoint point;
    uint32 buttons = 0;
    GetMouse(&point, &buttons, true);
    if (buttons == B_PRIMARY_MOUSE_BUTTON) {
        Launch();
    } else if (buttons == B_SECONDARY_MOUSE_BUTTON) {
        DockIconMenu* menu = new DockIconMenu;
        BMenuItem* item = menu->Go(ConvertToScreen(point), true, false, false);
        if (item != nullptr && item->Message() != nullptr)
            BMessenger(this).SendMessage(item->Message(), (BHandler*)nullptr, B_INFINITE_TIMEOUT);
        delete menu;
    }
}

void VuvezView::Launch()
{
    entry_ref ref;
    get_ref_for_path(_Window()->Paths().shortcutPath.String(), &ref);
    char type[B_MIME_TYPE_LENGTH] = "";
    BEntry entry(&ref, true);
    BNode node(&entry);
    BNodeInfo info(&node);
    info.GetType(type);

    BMessage refs(B_REFS_RECEIVED);
    refs.AddRef("refs", &ref);
    BFile tracker("/boot/beos/system/Tracker", B_READ_ONLY);
    if (tracker.InitCheck() == B_OK)
        be_roster->Launch("application/x-vnd.Be-TRAK", &refs);
    else
        be_roster->Launch(type, &refs);
}

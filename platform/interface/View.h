// BView: a rectangle of a window that draws itself and takes input; views form a tree per window.
#pragma once

#include <string>
#include <vector>

#include <app/Handler.h>
#include <interface/Font.h>
#include <interface/GraphicsDefs.h>
#include <interface/InterfaceDefs.h>
#include <interface/Point.h>
#include <interface/Rect.h>
#include <interface/ViewState.h>

class BBitmap;
class BMessage;
class BPicture;
class BWindow;

class BView : public BHandler {
public:
    // `frame` is in the parent's coordinates; the view's own coordinates start at (0, 0).
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    // Deletes the children. A view must be removed from its window before it is deleted.
    virtual ~BView();

    // Hooks, called on the window's thread with the window locked.
    virtual void AttachedToWindow();
    virtual void AllAttached();
    virtual void DetachedFromWindow();
    virtual void AllDetached();
    virtual void Draw(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* bytes, int32 numBytes);
    virtual void Pulse();
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);
    virtual void MessageReceived(BMessage* message);
    virtual void GetPreferredSize(float* width, float* height);
    virtual void ResizeToPreferred();

    // The view tree. A child is attached to the parent's window at once (AttachedToWindow runs
    // on the calling thread, which must hold the window's lock).
    void AddChild(BView* child, BView* before = NULL);
    bool RemoveChild(BView* child);
    bool RemoveSelf();
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* NextSibling() const;
    BView* PreviousSibling() const;
    BView* Parent() const;
    BWindow* Window() const;
    // This view or the first descendant, depth first, with that name.
    BView* FindView(const char* name) const;

    // Geometry. Frame is in the parent's coordinates, Bounds in the view's own.
    BRect Bounds() const;
    BRect Frame() const;
    void MoveBy(float dh, float dv);
    void MoveTo(BPoint where);
    void MoveTo(float x, float y);
    void ResizeBy(float dh, float dv);
    void ResizeTo(float width, float height);

    void ConvertToScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertToScreen(BRect* rect) const;
    BRect ConvertToScreen(BRect rect) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertFromScreen(BRect* rect) const;
    BRect ConvertFromScreen(BRect rect) const;
    void ConvertToParent(BPoint* point) const;
    BPoint ConvertToParent(BPoint point) const;
    void ConvertToParent(BRect* rect) const;
    BRect ConvertToParent(BRect rect) const;
    void ConvertFromParent(BPoint* point) const;
    BPoint ConvertFromParent(BPoint point) const;
    void ConvertFromParent(BRect* rect) const;
    BRect ConvertFromParent(BRect rect) const;

    virtual void SetFlags(uint32 flags);
    uint32 Flags() const;
    virtual void SetResizingMode(uint32 mode);
    uint32 ResizingMode() const;
    // A hidden view neither draws nor takes the mouse, nor do its children.
    virtual void Hide();
    virtual void Show();
    bool IsHidden() const;

    // The colour the view is erased with before Draw; B_TRANSPARENT_COLOR leaves it as it is.
    virtual void SetViewColor(rgb_color color);
    void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
    rgb_color ViewColor() const;

    // Input. With checkMessageQueue, the position and buttons of the next mouse message waiting
    // in the window's queue (which is taken out of the queue); otherwise, or when none waits,
    // the pointer as the X server reports it now. In this view's coordinates.
    void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);
    virtual void MakeFocus(bool focus = true);
    bool IsFocus() const;
    // B_POINTER_EVENTS: the view gets every mouse move of its window (B_OUTSIDE_VIEW when the
    // pointer is elsewhere). SetMouseEventMask lasts until the next mouse button release.
    status_t SetEventMask(uint32 mask, uint32 options = 0);
    uint32 EventMask();
    status_t SetMouseEventMask(uint32 mask, uint32 options = 0);

    // Asks for Draw over the rectangle (view coordinates) at the window's next update.
    void Invalidate(BRect invalRect);
    void Invalidate();
    // Hand what was drawn to the display server (see BWindow::Sync).
    void Flush() const;
    void Sync() const;

    // Drawing state and drawing; the bodies live with the painter (ViewDrawing.cpp).
    void SetHighColor(rgb_color color);
    void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
    rgb_color HighColor() const;
    void SetLowColor(rgb_color color);
    void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
    rgb_color LowColor() const;
    void SetDrawingMode(drawing_mode mode);
    drawing_mode DrawingMode() const;
    void SetPenSize(float size);
    float PenSize() const;
    void MovePenTo(BPoint point);
    void MovePenTo(float x, float y);
    void MovePenBy(float x, float y);
    BPoint PenLocation() const;

    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const;
    void SetFontSize(float size);
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetFontHeight(font_height* height) const;

    void FillRect(BRect rect, ::pattern p = B_SOLID_HIGH);
    void StrokeRect(BRect rect, ::pattern p = B_SOLID_HIGH);
    void FillRoundRect(BRect rect, float xRadius, float yRadius, ::pattern p = B_SOLID_HIGH);
    void StrokeRoundRect(BRect rect, float xRadius, float yRadius, ::pattern p = B_SOLID_HIGH);
    void FillEllipse(BRect rect, ::pattern p = B_SOLID_HIGH);
    void StrokeEllipse(BRect rect, ::pattern p = B_SOLID_HIGH);
    void StrokeLine(BPoint start, BPoint end, ::pattern p = B_SOLID_HIGH);
    void StrokeLine(BPoint end, ::pattern p = B_SOLID_HIGH);
    void DrawString(const char* string, BPoint location);
    void DrawString(const char* string, int32 length, BPoint location);
    void DrawString(const char* string);

    void DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect);
    void DrawBitmap(const BBitmap* bitmap, BRect dstRect);
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap);
    void DrawBitmapAsync(const BBitmap* bitmap, BRect srcRect, BRect dstRect);
    void DrawBitmapAsync(const BBitmap* bitmap, BRect dstRect);
    void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);
    void DrawBitmapAsync(const BBitmap* bitmap);

    // Between BeginPicture and EndPicture the drawing calls record into the picture instead of
    // painting. EndPicture returns the picture given to BeginPicture.
    void BeginPicture(BPicture* picture);
    BPicture* EndPicture();
    void DrawPicture(const BPicture* picture);
    void DrawPicture(const BPicture* picture, BPoint where);

private:
    friend class BWindow;

    // For the painter (ViewDrawing.cpp), valid while the view is attached and the window locked:
    // where the view's (0, 0) lies in the window, in whole pixels (the frame's left-top rounded
    // as native geometry is), and the part of the window the view may paint (its bounds cut by
    // every ancestor's; empty for a hidden view).
    void _OriginInWindow(int32* x, int32* y) const;
    BRect _ClipInWindow() const;

    void _Attach(BWindow* window);
    void _Detach();
    void _ParentResized(float dh, float dv);
    void _NotifyFrameChange();
    BView* _ViewAt(BPoint windowPoint);
    BPoint _WindowOffset() const;

    std::vector<BView*> fChildren;
    BView* fParent = NULL;
    BWindow* fWindow = NULL;
    BRect fFrame;
    uint32 fResizingMode;
    uint32 fFlags;
    uint32 fEventMask = 0;
    bool fMouseMaskUntilUp = false;
    bool fHidden = false;
    rgb_color fViewColor;
    // The size FrameResized last reported, and position FrameMoved last reported.
    float fReportedWidth;
    float fReportedHeight;
    BPoint fReportedPosition;

    // Drawing state, owned by the painter's side.
    BPrivate::ViewState fState;
};

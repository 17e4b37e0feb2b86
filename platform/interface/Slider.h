// BSlider: a value chosen by dragging a thumb along a bar, or by the arrow keys.
#pragma once

#include <memory>
#include <string>

#include <interface/Control.h>
#include <interface/GraphicsDefs.h>
#include <interface/InterfaceDefs.h>

enum hash_mark_location {
    B_HASH_MARKS_NONE = 0,
    B_HASH_MARKS_TOP = 1,
    B_HASH_MARKS_LEFT = 1,
    B_HASH_MARKS_BOTTOM = 2,
    B_HASH_MARKS_RIGHT = 2,
    B_HASH_MARKS_BOTH = 3
};

enum thumb_style {
    B_BLOCK_THUMB,
    B_TRIANGLE_THUMB
};

// The invocation message goes out once per committed value: when the user releases the thumb, and
// per arrow key that changes the value. While the thumb is dragged only the modification message
// goes out (if one is set), once per change of value.
class BSlider : public BControl {
public:
    BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
        int32 maxValue, thumb_style thumbType = B_BLOCK_THUMB,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
    virtual ~BSlider();

    virtual void AttachedToWindow();
    virtual void Draw(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    virtual void MouseUp(BPoint where);
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void FrameResized(float width, float height);

    // Clamps to the limits.
    virtual void SetValue(int32 value);
    int32 ValueForPoint(BPoint point) const;
    // The value as a fraction of the range, 0 to 1.
    virtual void SetPosition(float position);
    float Position() const;

    virtual void SetLimits(int32 minimum, int32 maximum);
    void GetLimits(int32* minimum, int32* maximum) const;

    virtual void SetLimitLabels(const char* minLabel, const char* maxLabel);
    const char* MinLimitLabel() const;
    const char* MaxLimitLabel() const;

    virtual void SetModificationMessage(BMessage* message);  // takes ownership
    BMessage* ModificationMessage() const;

    virtual void SetKeyIncrementValue(int32 increment);
    int32 KeyIncrementValue() const;

    virtual void SetHashMarkCount(int32 count);
    int32 HashMarkCount() const;
    virtual void SetHashMarks(hash_mark_location where);
    hash_mark_location HashMarks() const;

    virtual void SetStyle(thumb_style style);
    thumb_style Style() const;

    virtual void SetBarColor(rgb_color color);
    rgb_color BarColor() const;
    // The part of the bar from the minimum to the thumb is drawn in the fill colour.
    virtual void UseFillColor(bool useFill, const rgb_color* color = NULL);
    bool FillColor(rgb_color* color) const;

    // Sliders here are horizontal.
    orientation Orientation() const;

    virtual void SetBarThickness(float thickness);
    float BarThickness() const;

    // The view that the Draw* hooks draw into. Here it is the slider itself: what an override of
    // DrawThumb draws there replaces the thumb.
    BView* OffscreenView() const;

    // Drawing hooks, called by Draw in this order: DrawBar, DrawHashMarks, DrawThumb,
    // DrawFocusMark, DrawText (DrawSlider calls the first four).
    virtual void DrawSlider();
    virtual void DrawBar();
    virtual void DrawHashMarks();
    virtual void DrawThumb();
    virtual void DrawFocusMark();
    virtual void DrawText();

    // In the slider's own coordinates.
    virtual BRect BarFrame() const;
    virtual BRect HashMarksFrame() const;
    virtual BRect ThumbFrame() const;

    virtual void GetPreferredSize(float* width, float* height);

private:
    // A value the user set by dragging: sends the modification message when it changed.
    void SetValueFromUser(int32 value);
    // Height of one line of text, and where the thumb's row begins.
    float LineHeight() const;
    float ThumbTop() const;
    float ThumbHeight() const;

    std::string fMinLabel;
    std::string fMaxLabel;
    std::unique_ptr<BMessage> fModificationMessage;
    int32 fMin;
    int32 fMax;
    int32 fKeyIncrement;
    int32 fHashCount;
    hash_mark_location fHashMarks;
    thumb_style fStyle;
    rgb_color fBarColor;
    rgb_color fFillColor;
    bool fUseFill;
    float fBarThickness;
    float fGrabOffset;  // from the thumb's centre to the pointer, while dragging
};

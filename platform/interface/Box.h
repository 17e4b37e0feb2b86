// BBox: a labelled frame that groups other views.
#pragma once

#include <string>

#include <interface/InterfaceDefs.h>
#include <interface/View.h>

class BBox : public BView {
public:
    BBox(BRect frame, const char* name = NULL, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
        border_style border = B_FANCY_BORDER);
    virtual ~BBox();

    virtual void SetBorder(border_style border);
    border_style Border() const;

    // NULL removes the label.
    virtual void SetLabel(const char* label);
    const char* Label() const;

    // Takes the parent's view colour, so the box blends into what holds it.
    virtual void AttachedToWindow();
    virtual void Draw(BRect updateRect);

private:
    std::string fLabel;
    bool fHasLabel;
    border_style fBorder;
};

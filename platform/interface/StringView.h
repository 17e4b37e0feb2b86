// BStringView: one line of static text.
#pragma once

#include <string>

#include <interface/InterfaceDefs.h>
#include <interface/View.h>

class BStringView : public BView {
public:
    BStringView(BRect frame, const char* name, const char* text,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    virtual ~BStringView();

    void SetText(const char* text);
    const char* Text() const;

    void SetAlignment(alignment flag);
    alignment Alignment() const;

    // Takes the parent's view colour, so the text sits on what holds it.
    virtual void AttachedToWindow();
    virtual void Draw(BRect updateRect);

private:
    std::string fText;
    alignment fAlign;
};

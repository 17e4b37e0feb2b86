// BFont: a font family, style, size and face, with the metrics the views and controls measure text by.
#pragma once

#include <support/SupportDefs.h>

#define B_FONT_FAMILY_LENGTH 63
#define B_FONT_STYLE_LENGTH 63
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

// The parts of a font that BView::SetFont copies.
enum {
    B_FONT_FAMILY_AND_STYLE = 0x00000001,
    B_FONT_SIZE = 0x00000002,
    B_FONT_SHEAR = 0x00000004,
    B_FONT_ROTATION = 0x00000008,
    B_FONT_SPACING = 0x00000010,
    B_FONT_ENCODING = 0x00000020,
    B_FONT_FACE = 0x00000040,
    B_FONT_FLAGS = 0x00000080,
    B_FONT_ALL = 0x000000FF
};

enum {
    B_ITALIC_FACE = 0x0001,
    B_UNDERSCORE_FACE = 0x0002,
    B_NEGATIVE_FACE = 0x0004,
    B_OUTLINED_FACE = 0x0008,
    B_STRIKEOUT_FACE = 0x0010,
    B_BOLD_FACE = 0x0020,
    B_REGULAR_FACE = 0x0040
};

struct font_height {
    float ascent;
    float descent;
    float leading;
};

class BFont {
public:
    // The plain system font.
    BFont();
    BFont(const BFont& font) = default;
    BFont(const BFont* font);
    BFont& operator=(const BFont& font) = default;

    // B_BAD_VALUE when the family or style is null or too long; the font is then unchanged.
    status_t SetFamilyAndStyle(const font_family family, const font_style style);
    // The face flags replace the style: B_BOLD_FACE chooses "Bold", B_ITALIC_FACE "Oblique", ...
    // A null family keeps the family; one too long is B_BAD_VALUE and changes nothing.
    status_t SetFamilyAndFace(const font_family family, uint16 face);
    void GetFamilyAndStyle(font_family* family, font_style* style) const;

    // Size in pixels (the platform's 72 dpi points); clamped to at least 1.
    void SetSize(float size);
    float Size() const;
    void SetFace(uint16 face);
    uint16 Face() const;

    // Advance width of the text in pixels; 0 for null or empty text.
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    // Ascent, descent and leading in pixels; all 0 when no font engine is available.
    void GetHeight(font_height* height) const;

    bool operator==(const BFont& other) const;
    bool operator!=(const BFont& other) const;
    void PrintToStream() const;

private:
    font_family fFamily;
    font_style fStyle;
    float fSize;
    uint16 fFace;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

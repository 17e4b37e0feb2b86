// BFont: the font description, with metrics from the host's font engine, and the system fonts.
#include <interface/Font.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <server/FontEngine.h>

namespace {

// The system fonts start at this size too, since MakeFont sets only family and style.
constexpr float kDefaultSize = 10;

bool CopyName(char* destination, const char* name, size_t capacity)
{
    // Using >= leaves room for the terminating zero: a 64 byte array takes names of up to 63
    // bytes. On failure the destination is untouched, which SetFamilyAndFace relies on.
    if (name == nullptr || std::strlen(name) >= capacity)
        return false;
    std::strcpy(destination, name);
    return true;
}

uint16 FaceOfStyle(const char* style)
{
    // The match is a case-sensitive substring search. "Bold Oblique" gives 0x20 | 0x01 = 0x21,
    // while "Book" matches nothing and becomes B_REGULAR_FACE.
    uint16 face = 0;
    if (std::strstr(style, "Bold") != nullptr)
        face |= B_BOLD_FACE;
    if (std::strstr(style, "Italic") != nullptr || std::strstr(style, "Oblique") != nullptr)
        face |= B_ITALIC_FACE;
    return face != 0 ? face : uint16(B_REGULAR_FACE);
}

const char* StyleOfFace(uint16 face)
{
    // Only the bold and italic flags affect the name; a face with just B_UNDERSCORE_FACE still
    // yields "Book".
    bool bold = (face & B_BOLD_FACE) != 0;
    bool italic = (face & B_ITALIC_FACE) != 0;
    if (bold && italic)
        return "Bold Oblique";
    if (bold)
        return "Bold";
    if (italic)
        return "Oblique";
    return "Book";
}

BFont MakeFont(const char* family, const char* style)
{
    BFont font;
    font.SetFamilyAndStyle(family, style);
    return font;
}

const BFont kPlainFont = MakeFont("DejaVu Sans", "Book");
const BFont kBoldFont = MakeFont("DejaVu Sans", "Bold");
const BFont kFixedFont = MakeFont("DejaVu Sans Mono", "Book");

}  // namespace

// These point at objects with static storage that live as long as the program, so callers must not
// delete them.
const BFont* be_plain_font = &kPlainFont;
const BFont* be_bold_font = &kBoldFont;
const BFont* be_fixed_font = &kFixedFont;

BFont::BFont() : fSize(kDefaultSize), fFace(B_REGULAR_FACE)
{
    std::strcpy(fFamily, "DejaVu Sans");
    std::strcpy(fStyle, "Book");
}

BFont::BFont(const BFont* font) : BFont(font != nullptr ? *font : BFont()) {}

status_t BFont::SetFamilyAndStyle(const font_family family, const font_style style)
{
    // Both names are checked in local buffers before a member changes, so a bad style can't leave
    // the new family paired with the old style.
    font_family newFamily;
    font_style newStyle;
    if (!CopyName(newFamily, family, sizeof(newFamily))
        || !CopyName(newStyle, style, sizeof(newStyle)))
        return B_BAD_VALUE;
    std::strcpy(fFamily, newFamily);
    std::strcpy(fStyle, newStyle);
    // The face is derived afresh from the style name, so flags that a name doesn't express, such
    // as B_UNDERSCORE_FACE, are lost here.
    fFace = FaceOfStyle(fStyle);
    return B_OK;
}

status_t BFont::SetFamilyAndFace(const font_family family, uint16 face)
{
    // A rejected family returns before SetFace runs, so style and face stay as they were too.
    if (family != nullptr && !CopyName(fFamily, family, sizeof(fFamily)))
        return B_BAD_VALUE;
    SetFace(face);
    return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
    // Either pointer may be null to skip that name. The copies fit because the caller's arrays
    // have the same types as the members.
    if (family != nullptr)
        std::strcpy(*family, fFamily);
    if (style != nullptr)
        std::strcpy(*style, fStyle);
}

void BFont::SetSize(float size)
{
    fSize = std::max(size, 1.0f);
}

float BFont::Size() const
{
    return fSize;
}

void BFont::SetFace(uint16 face)
{
    // Zero is stored as B_REGULAR_FACE, so SetFace(0) and SetFace(B_REGULAR_FACE) leave equal
    // fonts. The style name is rewritten to agree with the face.
    fFace = face != 0 ? face : uint16(B_REGULAR_FACE);
    std::strcpy(fStyle, StyleOfFace(fFace));
}

uint16 BFont::Face() const
{
    return fFace;
}

float BFont::StringWidth(const char* string) const
{
    // The null check must precede strlen, and the length passed on counts bytes, not characters.
    return string == nullptr ? 0 : StringWidth(string, int32(std::strlen(string)));
}

float BFont::StringWidth(const char* string, int32 length) const
{
    return BPrivate::FontStringWidth(*this, string, length);
}

void BFont::GetHeight(font_height* height) const
{
    if (height != nullptr)
        *height = BPrivate::FontHeight(*this);
}

bool BFont::operator==(const BFont& other) const
{
    // Names are compared literally: "Bold Italic" and "Bold Oblique" share face 0x21 but make
    // unequal fonts.
    return std::strcmp(fFamily, other.fFamily) == 0 && std::strcmp(fStyle, other.fStyle) == 0
        && fSize == other.fSize && fFace == other.fFace;
}

bool BFont::operator!=(const BFont& other) const
{
    return !(*this == other);
}

void BFont::PrintToStream() const
{
    std::printf("BFont(\"%s\" \"%s\" %.1f face 0x%x)\n", fFamily, fStyle, double(fSize),
        unsigned(fFace));
}

// BView's drawing state and drawing calls: each call becomes one operation, recorded into the picture
// being recorded or painted at once into the window's frame buffer.
#include <interface/View.h>

#include <cmath>
#include <cstring>
#include <memory>

#include <interface/Bitmap.h>
#include <interface/DrawingOps.h>
#include <interface/Picture.h>
#include <interface/Window.h>
#include <server/Painter.h>

namespace {

using BPrivate::DrawOp;
using BPrivate::ImagePixels;
using BPrivate::OpKind;

// The pixels of a bitmap as 0xAARRGGBB words. 32-bit little-endian bitmaps are read in place;
// other colour spaces are converted through the bitmap's importer into pixels of their own.
ImagePixels PixelsOf(const BBitmap* bitmap)
{
    ImagePixels image;
    // The empty image returned here and on a failed conversion is what DrawBitmapAsync recognises
    // by its null pixels pointer, so it drops the call.
    if (bitmap == nullptr || bitmap->InitCheck() != B_OK)
        return image;
    BRect bounds = bitmap->Bounds();
    // BRect edges are inclusive: bounds from 0 to 15 have an integer width of 15 but cover 16
    // pixels.
    int32 width = bounds.IntegerWidth() + 1;
    int32 height = bounds.IntegerHeight() + 1;
    color_space space = bitmap->ColorSpace();
    int32 bytesPerRow = bitmap->BytesPerRow();

    image.width = width;
    image.height = height;
    // Only B_RGB32 is marked as having no alpha; every other colour space, converted ones
    // included, is flagged as carrying it.
    image.hasAlpha = space != B_RGB32;
    BPrivate::SharedPixels shared = BPrivate::SharedPixelsOf(*bitmap);
    if (shared.bits != nullptr) {
        // Read where the bitmap reads them, held as long as the picture that records them.
        image.pixels = reinterpret_cast<const uint32*>(shared.bits);
        image.wordsPerRow = bitmap->BytesPerRow() / 4;
        image.storage = std::move(shared.owner);
        return image;
    }
    const void* bits = bitmap->Bits();
    // These words still belong to the bitmap. Storage is left unset to say so, and Submit makes
    // its own copy when the operation is recorded.
    if (space == B_RGBA32 || space == B_RGB32) {
        image.pixels = static_cast<const uint32*>(bits);
        image.wordsPerRow = bytesPerRow / 4;
        return image;
    }
    // The importer needs a bitmap to write into. This one is local and dies on return, so its rows
    // are copied into shared storage below.
    BBitmap converted(BRect(0, 0, width - 1, height - 1), B_RGBA32);
    if (converted.InitCheck() != B_OK
        || converted.ImportBits(bits, bitmap->BitsLength(), bytesPerRow, 0, space) != B_OK)
        return ImagePixels();
    // Rows are copied one at a time because the bitmap may pad them; the result is packed, with
    // wordsPerRow equal to width.
    auto storage = std::make_shared_for_overwrite<uint32[]>(size_t(width) * size_t(height));
    for (int32 y = 0; y < height; y++)
        std::memcpy(storage.get() + size_t(y) * size_t(width),
            static_cast<const uint8*>(converted.Bits())
                + size_t(y) * size_t(converted.BytesPerRow()),
            size_t(width) * 4);
    // The pointer has to be taken before storage is moved from, as get() would give null
    // afterwards.
    image.pixels = storage.get();
    image.wordsPerRow = width;
    image.storage = std::move(storage);
    return image;
}

// Rounds each edge to the nearest pixel with halves going up: 9.4 becomes 9, 9.5 becomes 10 and
// -0.5 becomes 0. An invalid rect gives a default PixelRect rather than rounded, inverted edges.
BPrivate::PixelRect PixelRectOf(BRect rect)
{
    if (!rect.IsValid())
        return {};
    return {int32(std::floor(rect.left + 0.5f)), int32(std::floor(rect.top + 0.5f)),
        int32(std::floor(rect.right + 0.5f)), int32(std::floor(rect.bottom + 0.5f))};
}

// A new operation carrying the view's current state.
DrawOp MakeOp(const BPrivate::ViewState& state, OpKind kind, ::pattern fill)
{
    // The state is copied by value, so changing a colour or font later leaves operations already
    // recorded as they were. The pen location is not carried; callers put coordinates into rect,
    // from and to.
    DrawOp op;
    op.kind = kind;
    op.high = state.highColor;
    op.low = state.lowColor;
    op.mode = state.drawingMode;
    op.fill = fill;
    op.penSize = state.penSize;
    op.font = state.font;
    return op;
}

// Builds the operations whose geometry is a rectangle. The radii matter to the round rects only;
// rects and ellipses leave them at zero.
DrawOp ShapeOp(const BPrivate::ViewState& state, OpKind kind, BRect rect, ::pattern fill,
    float xRadius = 0, float yRadius = 0)
{
    DrawOp op = MakeOp(state, kind, fill);
    op.rect = rect;
    op.xRadius = xRadius;
    op.yRadius = yRadius;
    return op;
}

// Moves all destination geometry, whichever fields the kind uses. The source rect of a bitmap
// operation stays put, since it is in the bitmap's coordinates and not the view's.
void OffsetOp(DrawOp& op, BPoint by)
{
    op.rect =
        BRect(op.rect.left + by.x, op.rect.top + by.y, op.rect.right + by.x, op.rect.bottom + by.y);
    op.from += by;
    op.to += by;
}

// Records the operation into the picture being recorded, or hands it to `paint`, which draws it
// into the window when the view has one.
template <typename PaintFunction>
void Submit(BPrivate::ViewState& state, DrawOp&& op, PaintFunction paint)
{
    if (state.picture == nullptr) {
        paint(op);
        return;
    }
    if (op.kind == OpKind::DrawBitmap && op.image.storage == nullptr) {
        // The picture outlives the bitmap: keep a copy of its pixels.
        auto storage = std::make_shared_for_overwrite<uint32[]>(size_t(op.image.width)
            * size_t(op.image.height));
        // The source stride can be wider than the image. With a width of 3 and 4 words per row,
        // row 2 is read from word 8 and written to word 6.
        for (int32 y = 0; y < op.image.height; y++)
            std::memcpy(storage.get() + size_t(y) * size_t(op.image.width),
                op.image.pixels + size_t(y) * size_t(op.image.wordsPerRow),
                size_t(op.image.width) * 4);
        op.image.pixels = storage.get();
        op.image.wordsPerRow = op.image.width;
        op.image.storage = std::move(storage);
    }
    // Operations are kept in call order, and DrawPicture replays them in that order, so later ones
    // land on top.
    BPrivate::PictureDataOf(*state.picture).ops.push_back(std::move(op));
}

}  // namespace

// Inside BView's members only, which may reach the window's frame buffer: paints the operation
// when the view is in a window (a view without one draws nothing) and marks what changed.
#define SUBMIT(op)                                                                                 \
    Submit(fState, std::move(op), [this](const DrawOp& paintOp) {                                  \
        BPrivate::FrameBuffer* buffer = fWindow != nullptr ? fWindow->_FrameBuffer() : nullptr;    \
        if (buffer == nullptr)                                                                     \
            return;                                                                                \
        int32 originX = 0, originY = 0;                                                            \
        _OriginInWindow(&originX, &originY);                                                       \
        BPrivate::PixelRect painted =                                                              \
            BPrivate::Paint(*buffer, paintOp, originX, originY, PixelRectOf(_ClipInWindow()));     \
        if (!painted.IsEmpty())                                                                    \
            fWindow->_MarkDirty(BRect(painted.left, painted.top, painted.right, painted.bottom));  \
    })

// Changes state for later drawing calls only; nothing already painted or recorded is touched. The
// other setters here work the same way.
void BView::SetHighColor(rgb_color color)
{
    fState.highColor = color;
}

void BView::SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
    SetHighColor(rgb_color{red, green, blue, alpha});
}

rgb_color BView::HighColor() const
{
    return fState.highColor;
}

void BView::SetLowColor(rgb_color color)
{
    fState.lowColor = color;
}

void BView::SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
    SetLowColor(rgb_color{red, green, blue, alpha});
}

rgb_color BView::LowColor() const
{
    return fState.lowColor;
}

void BView::SetDrawingMode(drawing_mode mode)
{
    fState.drawingMode = mode;
}

drawing_mode BView::DrawingMode() const
{
    return fState.drawingMode;
}

void BView::SetPenSize(float size)
{
    // Negative sizes are clamped to zero, so no operation carries a pen size below it.
    fState.penSize = size < 0 ? 0 : size;
}

float BView::PenSize() const
{
    return fState.penSize;
}

void BView::MovePenTo(BPoint point)
{
    fState.penLocation = point;
}

void BView::MovePenTo(float x, float y)
{
    MovePenTo(BPoint(x, y));
}

void BView::MovePenBy(float x, float y)
{
    fState.penLocation += BPoint(x, y);
}

BPoint BView::PenLocation() const
{
    return fState.penLocation;
}

// Copies only the attributes the mask selects among family and style, face, and size; other mask
// bits have no effect. A null font leaves the view's font unchanged.
void BView::SetFont(const BFont* font, uint32 mask)
{
    if (font == nullptr)
        return;
    // Family and style win over the face: when both bits are set, the face is ignored. The size is
    // independent and can go with either.
    if (mask & B_FONT_FAMILY_AND_STYLE) {
        font_family family;
        font_style style;
        font->GetFamilyAndStyle(&family, &style);
        fState.font.SetFamilyAndStyle(family, style);
    } else if (mask & B_FONT_FACE) {
        fState.font.SetFace(font->Face());
    }
    if (mask & B_FONT_SIZE)
        fState.font.SetSize(font->Size());
}

void BView::GetFont(BFont* font) const
{
    if (font != nullptr)
        *font = fState.font;
}

void BView::SetFontSize(float size)
{
    fState.font.SetSize(size);
}

// Measures with the view's own font state, so it works for a view that is not in a window.
float BView::StringWidth(const char* string) const
{
    return fState.font.StringWidth(string);
}

float BView::StringWidth(const char* string, int32 length) const
{
    return fState.font.StringWidth(string, length);
}

void BView::GetFontHeight(font_height* height) const
{
    fState.font.GetHeight(height);
}

// The rect stays in view coordinates. When the operation is painted rather than recorded, SUBMIT
// adds the view's origin in the window and the clip.
void BView::FillRect(BRect rect, ::pattern p)
{
    DrawOp op = ShapeOp(fState, OpKind::FillRect, rect, p);
    SUBMIT(op);
}

void BView::StrokeRect(BRect rect, ::pattern p)
{
    DrawOp op = ShapeOp(fState, OpKind::StrokeRect, rect, p);
    SUBMIT(op);
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, ::pattern p)
{
    DrawOp op = ShapeOp(fState, OpKind::FillRoundRect, rect, p, xRadius, yRadius);
    SUBMIT(op);
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, ::pattern p)
{
    DrawOp op = ShapeOp(fState, OpKind::StrokeRoundRect, rect, p, xRadius, yRadius);
    SUBMIT(op);
}

void BView::FillEllipse(BRect rect, ::pattern p)
{
    DrawOp op = ShapeOp(fState, OpKind::FillEllipse, rect, p);
    SUBMIT(op);
}

void BView::StrokeEllipse(BRect rect, ::pattern p)
{
    DrawOp op = ShapeOp(fState, OpKind::StrokeEllipse, rect, p);
    SUBMIT(op);
}

void BView::StrokeLine(BPoint start, BPoint end, ::pattern p)
{
    DrawOp op = MakeOp(fState, OpKind::StrokeLine, p);
    op.from = start;
    op.to = end;
    // The pen ends at the line's end even while recording or without a window. The operation holds
    // its own end points, so moving the pen first does not affect it.
    fState.penLocation = end;
    SUBMIT(op);
}

// Chained calls draw a connected path: from a pen at (0, 0), lines to (10, 0) and then (10, 5)
// share the corner at (10, 0).
void BView::StrokeLine(BPoint end, ::pattern p)
{
    StrokeLine(fState.penLocation, end, p);
}

void BView::DrawString(const char* string, int32 length, BPoint location)
{
    if (string == nullptr || length <= 0)
        return;
    DrawOp op = MakeOp(fState, OpKind::DrawString, B_SOLID_HIGH);
    // Stops at the terminator or at length, whichever comes first: "Hello" with length 3 gives
    // "Hel", and with length 10 gives "Hello" without reading past its end.
    op.text.assign(string, strnlen(string, size_t(length)));
    op.from = location;
    // The pen advances by the width of the text actually kept, so the form without a location
    // continues where this string ended.
    fState.penLocation = location + BPoint(fState.font.StringWidth(op.text.c_str()), 0);
    SUBMIT(op);
}

void BView::DrawString(const char* string, BPoint location)
{
    if (string != nullptr)
        DrawString(string, int32(std::strlen(string)), location);
}

void BView::DrawString(const char* string)
{
    DrawString(string, fState.penLocation);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect srcRect, BRect dstRect)
{
    DrawOp op = MakeOp(fState, OpKind::DrawBitmap, B_SOLID_HIGH);
    op.image = PixelsOf(bitmap);
    // A null, uninitialised or unconvertible bitmap ends here, before anything is recorded or
    // painted.
    if (op.image.pixels == nullptr)
        return;
    // The source rect is in the bitmap's coordinates, the destination in the view's.
    op.source = srcRect;
    op.rect = dstRect;
    SUBMIT(op);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect dstRect)
{
    if (bitmap != nullptr)
        DrawBitmapAsync(bitmap, bitmap->Bounds(), dstRect);
}

// Draws at the bitmap's own size. Width() is right minus left, so bounds from 0 to 15 placed at x
// = 10 give a destination from 10 to 25, again 16 pixels.
void BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where)
{
    if (bitmap == nullptr)
        return;
    BRect bounds = bitmap->Bounds();
    DrawBitmapAsync(bitmap, bounds,
        BRect(where.x, where.y, where.x + bounds.Width(), where.y + bounds.Height()));
}

// Uses the pen as the position but does not advance it, unlike DrawString.
void BView::DrawBitmapAsync(const BBitmap* bitmap)
{
    DrawBitmapAsync(bitmap, fState.penLocation);
}

// Drawing is done when the call returns, so the synchronous forms are the same.
void BView::DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect)
{
    DrawBitmapAsync(bitmap, srcRect, dstRect);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect dstRect)
{
    DrawBitmapAsync(bitmap, dstRect);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
    DrawBitmapAsync(bitmap, where);
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
    DrawBitmapAsync(bitmap);
}

// Starts afresh by discarding what the picture held. The view keeps just the pointer, so the
// picture must stay alive until EndPicture. A null picture ends any recording, and calls paint
// directly again.
void BView::BeginPicture(BPicture* picture)
{
    if (picture != nullptr)
        BPrivate::PictureDataOf(*picture).ops.clear();
    fState.picture = picture;
}

// Hands back the pointer given to BeginPicture, or null when nothing was being recorded. Later
// calls paint into the window.
BPicture* BView::EndPicture()
{
    BPicture* picture = fState.picture;
    fState.picture = nullptr;
    return picture;
}

void BView::DrawPicture(const BPicture* picture, BPoint where)
{
    // Replaying a picture into itself would append to the list the loop below is walking, so that
    // case is ignored.
    if (picture == nullptr || picture == fState.picture)
        return;
    for (const DrawOp& recorded : BPrivate::PictureDataOf(*picture).ops) {
        // Work on a copy: the offset must not build up in the picture, which can be drawn again
        // elsewhere. Each copy keeps the colours, mode and font of its recording, not the view's
        // present ones.
        DrawOp op = recorded;
        OffsetOp(op, where);
        // While another picture is being recorded, the shifted operations are appended to it, so
        // pictures can be nested. Recorded bitmaps already have storage, and their pixels are not
        // copied again.
        SUBMIT(op);
    }
}

// The pen gives the offset and stays where it is, because replayed operations go straight to
// Submit and bypass the calls that move it.
void BView::DrawPicture(const BPicture* picture)
{
    DrawPicture(picture, fState.penLocation);
}

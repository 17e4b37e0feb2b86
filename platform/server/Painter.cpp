// Software painter: shapes become row spans, each pixel is composed by the drawing mode, one path for
// frame buffers and masks alike so that a picture's shape is exactly what it paints.
#include <server/Painter.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <pixman.h>

#include <interface/DrawingOps.h>
#include <server/FontEngine.h>
#include <server/ScaledImages.h>

namespace BPrivate {

FrameBuffer::FrameBuffer(int32 width, int32 height, uint32 fill)
{
    Resize(width, height, fill);
}

FrameBuffer::FrameBuffer(const FrameBuffer& other)
    : fWidth(other.fWidth), fHeight(other.fHeight), fPixels(other.fPixels)
{
    if (fPixels != nullptr)
        fPixels->holders.fetch_add(1, std::memory_order_relaxed);
}

FrameBuffer::FrameBuffer(FrameBuffer&& other) noexcept
    : fWidth(other.fWidth), fHeight(other.fHeight), fPixels(std::exchange(other.fPixels, nullptr))
{
    other.fWidth = other.fHeight = 0;
}

FrameBuffer& FrameBuffer::operator=(FrameBuffer other) noexcept
{
    std::swap(fWidth, other.fWidth);
    std::swap(fHeight, other.fHeight);
    std::swap(fPixels, other.fPixels);
    return *this;
}

FrameBuffer::~FrameBuffer()
{
    _LetGo();
}

void FrameBuffer::_LetGo()
{
    if (fPixels != nullptr && fPixels->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete fPixels;
    fPixels = nullptr;
}

void FrameBuffer::Resize(int32 width, int32 height, uint32 fill)
{
    width = std::max(width, int32(0));
    height = std::max(height, int32(0));
    if (fPixels != nullptr && width == fWidth && height == fHeight)
        return;
    auto* pixels = new Pixels{std::vector<uint32>(size_t(width) * size_t(height), fill)};
    int32 keepWidth = std::min(width, fWidth);
    for (int32 y = 0; y < std::min(height, fHeight); y++) {
        const uint32* from = fPixels->words.data() + size_t(y) * size_t(fWidth);
        std::copy(from, from + keepWidth, pixels->words.data() + size_t(y) * size_t(width));
    }
    _LetGo();
    fPixels = pixels;
    fWidth = width;
    fHeight = height;
}

// Writing detaches from the copies. Only this thread holds this object; a copy held elsewhere
// (the server's) is only read, so copying from it here is safe, and once the count says it was
// let go, its reads are done.
uint32* FrameBuffer::Bits()
{
    if (fPixels == nullptr) {
        fPixels = new Pixels;
    } else if (fPixels->holders.load(std::memory_order_acquire) > 1) {
        auto* own = new Pixels{fPixels->words};
        _LetGo();
        fPixels = own;
    }
    return fPixels->words.data();
}

void FrameBuffer::Fill(uint32 pixel)
{
    uint32* bits = Bits();
    std::fill(bits, bits + size_t(fWidth) * size_t(fHeight), pixel);
}

namespace {

// One row's run of pixels, both ends inclusive.
struct Span {
    int32 y;
    int32 left;
    int32 right;
};

// Platform coordinates put pixel centres on integers; a coordinate names the pixel it rounds to.
// Absurd coordinates are held within ±2^28, so that sizes and their sums stay in 32 bits.
int32 PixelOf(float coordinate)
{
    constexpr double kLimit = 1 << 28;
    if (std::isnan(coordinate))
        return 0;
    return int32(std::clamp(std::floor(double(coordinate) + 0.5), -kLimit, kLimit));
}

// The rows of view coordinates that the clip leaves visible; shapes make spans for these only.
struct RowRange {
    int32 first;
    int32 last;
};

struct PixelBox {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;

    bool IsEmpty() const { return right < left || bottom < top; }
    PixelBox InsetBy(int32 d) const { return {left + d, top + d, right - d, bottom - d}; }
};

PixelBox BoxOf(const BRect& rect)
{
    return {PixelOf(rect.left), PixelOf(rect.top), PixelOf(rect.right), PixelOf(rect.bottom)};
}

// How far the rounded corner pulls row `y` in from the box's left and right edges. The corner is
// the quarter of an ellipse with radii (rx, ry) touching the box's outer pixel edges; a pixel is
// inside when its centre is. Computed from the nearer horizontal edge, so the shape is symmetric.
int32 CornerInset(const PixelBox& box, double rx, double ry, int32 y)
{
    // Written so that a radius that is not a number (from invalid coordinates) gives no corner.
    if (!(rx > 0) || !(ry > 0))
        return 0;
    int32 fromEdge = std::min(y - box.top, box.bottom - y);
    double v = ry - (fromEdge + 0.5);
    if (v <= 0)
        return 0;
    double inset = rx - rx * std::sqrt(std::max(0.0, 1.0 - (v / ry) * (v / ry)));
    // Small slack so that a centre exactly on the curve counts as inside on every machine.
    return std::max(0, int32(std::ceil(inset - 0.5 - 1e-9)));
}

// A filled rounded rectangle; a plain rectangle with zero radii, an ellipse with half the extents.
void RoundRectSpans(const PixelBox& box, double rx, double ry, RowRange rows,
    std::vector<Span>& spans)
{
    if (box.IsEmpty())
        return;
    rx = std::min(rx, (box.right - box.left + 1) / 2.0);
    ry = std::min(ry, (box.bottom - box.top + 1) / 2.0);
    int32 middle = (box.right - box.left) / 2;
    for (int32 y = std::max(box.top, rows.first); y <= std::min(box.bottom, rows.last); y++) {
        // A row that the curve leaves no pixel centre of keeps its middle, so thin shapes stay
        // joined and every row of the rectangle is painted.
        int32 inset = std::min(CornerInset(box, rx, ry, y), middle);
        spans.push_back({y, box.left + inset, box.right - inset});
    }
}

// The outline of width `pen` inside the shape: the shape minus the same shape inset by `pen`.
void StrokeSpans(const PixelBox& box, double rx, double ry, int32 pen, bool ellipse, RowRange rows,
    std::vector<Span>& spans)
{
    std::vector<Span> outer;
    std::vector<Span> inner;
    PixelBox innerBox = box.InsetBy(pen);
    if (ellipse) {
        RoundRectSpans(box, 1e9, 1e9, rows, outer);
        RoundRectSpans(innerBox, 1e9, 1e9, rows, inner);
    } else {
        RoundRectSpans(box, rx, ry, rows, outer);
        RoundRectSpans(innerBox, rx - pen, ry - pen, rows, inner);
    }
    size_t next = 0;
    for (const Span& span : outer) {
        while (next < inner.size() && inner[next].y < span.y)
            next++;
        if (next < inner.size() && inner[next].y == span.y) {
            const Span& hole = inner[next];
            spans.push_back({span.y, span.left, hole.left - 1});
            spans.push_back({span.y, hole.right + 1, span.right});
        } else {
            spans.push_back(span);
        }
    }
}

// A line of square pen dots along Bresenham's path; overlapping dots are merged so that every
// pixel is composed once (INVERT twice would undo itself).
// Cuts the line to `box` (Liang and Barsky); false when nothing of it lies inside.
bool ClipLine(BPoint& from, BPoint& to, const PixelBox& box)
{
    double t0 = 0, t1 = 1;
    double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {from.x - double(box.left), double(box.right) - from.x,
        from.y - double(box.top), double(box.bottom) - from.y};
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return false;
    BPoint start(float(from.x + t0 * dx), float(from.y + t0 * dy));
    to = BPoint(float(from.x + t1 * dx), float(from.y + t1 * dy));
    from = start;
    return true;
}

void LineSpans(BPoint from, BPoint to, int32 pen, const PixelBox& visible, std::vector<Span>& spans)
{
    // A line reaching far beyond what is visible is cut first, so that its length costs nothing;
    // lines that stay within the margin keep their exact path.
    constexpr int32 kMargin = 4096;
    PixelBox near = visible.InsetBy(-kMargin);
    auto outside = [&near](BPoint p) {
        return p.x < near.left || p.x > near.right || p.y < near.top || p.y > near.bottom;
    };
    if ((outside(from) || outside(to)) && !ClipLine(from, to, near))
        return;
    int32 x0 = PixelOf(from.x), y0 = PixelOf(from.y);
    int32 x1 = PixelOf(to.x), y1 = PixelOf(to.y);
    int32 back = (pen - 1) / 2;
    std::vector<Span> dots;
    int32 dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int32 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32 error = dx + dy;
    for (int32 x = x0, y = y0;;) {
        for (int32 row = y - back; row < y - back + pen; row++)
            dots.push_back({row, x - back, x - back + pen - 1});
        if (x == x1 && y == y1)
            break;
        int32 twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    std::sort(dots.begin(), dots.end(),
        [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.left < b.left; });
    for (const Span& dot : dots) {
        if (!spans.empty() && spans.back().y == dot.y && dot.left <= spans.back().right + 1)
            spans.back().right = std::max(spans.back().right, dot.right);
        else
            spans.push_back(dot);
    }
}

int32 PenOf(float size)
{
    return std::max(int32(1), PixelOf(size));
}

bool HighBit(const pattern& fill, int32 x, int32 y)
{
    return (fill.data[y & 7] & (0x80 >> (x & 7))) != 0;
}

// B_TRANSPARENT_COLOR's colour, which marks unpainted pixels in images without alpha as well.
constexpr uint32 kTransparentRgb = 0x777477;

bool IsTransparent(rgb_color color)
{
    return color.alpha == 0
        || ((uint32(color.red) << 16) | (uint32(color.green) << 8) | color.blue) == kTransparentRgb;
}

rgb_color ColorOf(uint32 word, bool hasAlpha)
{
    return rgb_color{uint8(word >> 16), uint8(word >> 8), uint8(word),
        hasAlpha ? uint8(word >> 24) : uint8(255)};
}

// What one source pixel offers: its colour, whether it is the pattern's high colour (or a painted
// pixel of an image), how much of the pixel it covers, and whether it is an image's pixel (whose
// alpha is its own) rather than a shape's colour (which paints opaque).
struct Source {
    rgb_color color;
    bool high;
    uint8 coverage;
    bool image = false;
};

uint8 Mix(uint8 from, uint8 to, uint32 amount)
{
    return uint8((from * (255 - amount) + to * amount + 127) / 255);
}

uint32 Word(rgb_color color, uint32 alpha)
{
    return (alpha << 24) | (uint32(color.red) << 16) | (uint32(color.green) << 8) | color.blue;
}

// `to` over the pixel `dst` (straight alpha) with the strength `amount`, as Porter and Duff's
// "over": the result's alpha is amount + dst's alpha × (1 − amount). Over an opaque pixel this is
// the plain mix of the colours.
uint32 OverPixel(uint32 dst, rgb_color to, uint32 amount)
{
    const uint32 dstAlpha = dst >> 24;
    if (dstAlpha == 255) {
        return 0xFF000000u | (uint32(Mix(uint8(dst >> 16), to.red, amount)) << 16)
            | (uint32(Mix(uint8(dst >> 8), to.green, amount)) << 8)
            | Mix(uint8(dst), to.blue, amount);
    }
    // Weights in 1/65025ths: the source's amount × 255 and what shows of the destination.
    const uint32 fromSource = amount * 255;
    const uint32 fromDst = dstAlpha * (255 - amount);
    const uint32 total = fromSource + fromDst;
    if (total == 0)
        return 0;
    auto channel = [&](uint8 d, uint8 s) {
        return (d * fromDst + s * fromSource + total / 2) / total;
    };
    const uint32 alpha = (total + 127) / 255;
    return (alpha << 24) | (channel(uint8(dst >> 16), to.red) << 16)
        | (channel(uint8(dst >> 8), to.green) << 8) | channel(uint8(dst), to.blue);
}

rgb_color ColorOfPixel(uint32 pixel)
{
    return rgb_color{uint8(pixel >> 16), uint8(pixel >> 8), uint8(pixel), uint8(pixel >> 24)};
}

template <typename Channel>
rgb_color PerChannel(rgb_color a, rgb_color b, Channel channel)
{
    return rgb_color{
        channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), 255};
}

bool SameColor(rgb_color a, rgb_color b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Whether the mode paints this source pixel at all. COPY paints everything it is given; the other
// modes leave a pattern's low colour and transparent pixels alone (ALPHA: nothing to blend).
bool Paints(const DrawOp& op, const Source& source)
{
    if (source.coverage == 0)
        return false;
    switch (op.mode) {
        case B_OP_COPY:
            return true;
        case B_OP_ALPHA:
            return source.color.alpha != 0;
        default:
            return source.high && !IsTransparent(source.color);
    }
}

// The new pixel for a source pixel the mode paints. The frame buffer's alpha: COPY writes an
// image's pixel with its alpha and a shape's or text's colour opaque; OVER and ALPHA lay the
// source over the destination by its alpha; the other modes paint opaque results.
uint32 Compose(const DrawOp& op, uint32 dst, const Source& source)
{
    const rgb_color& s = source.color;
    const uint32 ownAlpha = source.image ? s.alpha : 255;
    if (source.coverage == 255 && op.mode == B_OP_COPY)
        return Word(s, ownAlpha);
    if (source.coverage == 255 && op.mode == B_OP_OVER && ownAlpha == 255)
        return Word(s, 255);
    rgb_color d = ColorOfPixel(dst);
    uint32 amount = source.coverage;
    rgb_color result = s;
    switch (op.mode) {
        case B_OP_COPY:  // text's edges: the colour laid on by its coverage
            break;
        case B_OP_OVER:
            amount = amount * ownAlpha / 255;
            break;
        case B_OP_ERASE:
            result = op.low;
            break;
        case B_OP_INVERT:
            result = rgb_color{uint8(255 - d.red), uint8(255 - d.green), uint8(255 - d.blue), 255};
            break;
        case B_OP_ADD:
            result = PerChannel(d, s, [](uint8 a, uint8 b) { return uint8(std::min(255, a + b)); });
            break;
        case B_OP_SUBTRACT:
            result = PerChannel(d, s, [](uint8 a, uint8 b) { return uint8(std::max(0, a - b)); });
            break;
        case B_OP_BLEND:
            result = PerChannel(d, s, [](uint8 a, uint8 b) { return uint8((a + b) / 2); });
            break;
        case B_OP_MIN:
            result = PerChannel(d, s, [](uint8 a, uint8 b) { return std::min(a, b); });
            break;
        case B_OP_MAX:
            result = PerChannel(d, s, [](uint8 a, uint8 b) { return std::max(a, b); });
            break;
        case B_OP_SELECT:
            if (SameColor(d, op.high))
                result = op.low;
            else if (SameColor(d, op.low))
                result = op.high;
            else
                return dst;
            break;
        case B_OP_ALPHA:
            amount = amount * s.alpha / 255;
            break;
        default:
            break;
    }
    return OverPixel(dst, result, amount);
}

// Where the painter's pixels land: a frame buffer composes them, a mask records that they are painted.
class FrameTarget {
public:
    explicit FrameTarget(FrameBuffer& buffer) : fBuffer(buffer) {}

    int32 Width() const { return fBuffer.Width(); }
    int32 Height() const { return fBuffer.Height(); }
    bool Antialias() const { return true; }
    void Put(const DrawOp& op, int32 x, int32 y, const Source& source)
    {
        uint32& pixel = *_Row(x, y, 1);
        pixel = Compose(op, pixel, source);
    }
    // What Put does for `count` pixels in a row under B_OP_COPY: an image's words as they are
    // (made opaque for an image without alpha), or one shape colour's opaque word.
    void CopyRow(int32 x, int32 y, const uint32* words, int32 count, bool opaque)
    {
        uint32* to = _Row(x, y, count);
        if (opaque)
            std::transform(words, words + count, to, [](uint32 w) { return w | 0xFF000000u; });
        else
            std::copy(words, words + count, to);
    }
    void FillRow(int32 x, int32 y, uint32 word, int32 count)
    {
        uint32* to = _Row(x, y, count);
        std::fill(to, to + count, word);
    }
    const PixelRect& Touched() const { return fTouched; }

private:
    // The first of `count` pixels from (x, y), counted as touched. The pixels are taken once:
    // each Bits() would check again whether they are shared.
    uint32* _Row(int32 x, int32 y, int32 count)
    {
        if (fBits == nullptr)
            fBits = fBuffer.Bits();
        const PixelRect row{x, y, x + count - 1, y};
        if (fTouched.IsEmpty()) {
            fTouched = row;
        } else {
            fTouched.left = std::min(fTouched.left, row.left);
            fTouched.top = std::min(fTouched.top, row.top);
            fTouched.right = std::max(fTouched.right, row.right);
            fTouched.bottom = std::max(fTouched.bottom, row.bottom);
        }
        return fBits + size_t(y) * size_t(fBuffer.Width()) + size_t(x);
    }

    FrameBuffer& fBuffer;
    uint32* fBits = nullptr;
    PixelRect fTouched;
};

class MaskTarget {
public:
    explicit MaskTarget(ShapeMask& mask) : fMask(mask) {}

    int32 Width() const { return fMask.width; }
    int32 Height() const { return fMask.height; }
    bool Antialias() const { return false; }
    void Put(const DrawOp&, int32 x, int32 y, const Source&)
    {
        fMask.bits[size_t(y) * size_t(fMask.width) + size_t(x)] = 1;
    }
    void CopyRow(int32 x, int32 y, const uint32*, int32 count, bool) { FillRow(x, y, 0, count); }
    void FillRow(int32 x, int32 y, uint32, int32 count)
    {
        uint8* row = fMask.bits.data() + size_t(y) * size_t(fMask.width) + size_t(x);
        std::fill(row, row + count, uint8(1));
    }

private:
    ShapeMask& fMask;
};

// Runs one operation against a target, the view's origin at (ox, oy), inside `clip`.
template <typename Target>
class Renderer {
public:
    Renderer(Target& target, const DrawOp& op, int32 ox, int32 oy, const PixelRect& clip)
        : fTarget(target), fOp(op), fOriginX(ox), fOriginY(oy)
    {
        fClip.left = std::max(clip.left, int32(0));
        fClip.top = std::max(clip.top, int32(0));
        fClip.right = std::min(clip.right, target.Width() - 1);
        fClip.bottom = std::min(clip.bottom, target.Height() - 1);
    }

    void Run()
    {
        if (fClip.IsEmpty())
            return;
        std::vector<Span> spans;
        PixelBox box = BoxOf(fOp.rect);
        int32 pen = PenOf(fOp.penSize);
        // The clip in view coordinates.
        PixelBox visible{fClip.left - fOriginX, fClip.top - fOriginY, fClip.right - fOriginX,
            fClip.bottom - fOriginY};
        RowRange rows{visible.top, visible.bottom};
        switch (fOp.kind) {
            case OpKind::FillRect:
                RoundRectSpans(box, 0, 0, rows, spans);
                break;
            case OpKind::StrokeRect:
                StrokeSpans(box, 0, 0, pen, false, rows, spans);
                break;
            case OpKind::FillRoundRect:
                RoundRectSpans(box, fOp.xRadius, fOp.yRadius, rows, spans);
                break;
            case OpKind::StrokeRoundRect:
                StrokeSpans(box, fOp.xRadius, fOp.yRadius, pen, false, rows, spans);
                break;
            case OpKind::FillEllipse:
                RoundRectSpans(box, 1e9, 1e9, rows, spans);
                break;
            case OpKind::StrokeEllipse:
                StrokeSpans(box, 0, 0, pen, true, rows, spans);
                break;
            case OpKind::StrokeLine:
                LineSpans(fOp.from, fOp.to, pen, visible, spans);
                break;
            case OpKind::DrawString:
                RunText();
                return;
            case OpKind::DrawBitmap:
                RunBitmap();
                return;
        }
        for (const Span& span : spans)
            RunPatternSpan(span);
    }

private:
    // Clips a run in view coordinates; false when nothing of it is left.
    bool ClipRun(int32 y, int32& left, int32& right) const
    {
        int32 windowY = y + fOriginY;
        if (windowY < fClip.top || windowY > fClip.bottom)
            return false;
        left = std::max(left, fClip.left - fOriginX);
        right = std::min(right, fClip.right - fOriginX);
        return left <= right;
    }

    void Emit(int32 x, int32 y, const Source& source)
    {
        if (Paints(fOp, source))
            fTarget.Put(fOp, x + fOriginX, y + fOriginY, source);
    }

    void RunPatternSpan(Span span)
    {
        if (!ClipRun(span.y, span.left, span.right))
            return;
        // COPY paints a solid pattern's one colour opaque on every pixel.
        const bool allHigh = std::all_of(std::begin(fOp.fill.data), std::end(fOp.fill.data),
            [](uint8 bits) { return bits == 0xFF; });
        const bool allLow = std::all_of(std::begin(fOp.fill.data), std::end(fOp.fill.data),
            [](uint8 bits) { return bits == 0; });
        if (fOp.mode == B_OP_COPY && (allHigh || allLow)) {
            fTarget.FillRow(span.left + fOriginX, span.y + fOriginY,
                Word(allHigh ? fOp.high : fOp.low, 255), span.right - span.left + 1);
            return;
        }
        for (int32 x = span.left; x <= span.right; x++) {
            bool high = HighBit(fOp.fill, x, span.y);
            Emit(x, span.y, Source{high ? fOp.high : fOp.low, high, 255, false});
        }
    }

    void RunText()
    {
        int32 originX = PixelOf(fOp.from.x), originY = PixelOf(fOp.from.y);
        // Only the part of the text inside the clip is rendered.
        TextArea area{fClip.left - fOriginX - originX, fClip.top - fOriginY - originY,
            fClip.right - fOriginX - originX, fClip.bottom - fOriginY - originY};
        TextCoverage text = RenderText(fOp.font, fOp.text, fTarget.Antialias(), area);
        int32 baseX = originX + text.left;
        int32 baseY = originY + text.top;
        for (int32 row = 0; row < text.height; row++) {
            int32 left = baseX, right = baseX + text.width - 1;
            if (!ClipRun(baseY + row, left, right))
                continue;
            const uint8* alpha = text.alpha.data() + size_t(row) * size_t(text.width);
            for (int32 x = left; x <= right; x++)
                Emit(x, baseY + row, Source{fOp.high, true, alpha[x - baseX], false});
        }
    }

    // Unscaled bitmaps are copied pixel for pixel. Scaled ones are filtered on screen (see
    // RunFilteredBitmap); in a mask, and so in a window's shape, destination pixel i of n shows
    // source pixel floor((i + 1/2) * m / n), in integers, so shapes are exact on every machine.
    void RunBitmap()
    {
        const ImagePixels& image = fOp.image;
        PixelBox dst = BoxOf(fOp.rect);
        PixelBox src = BoxOf(fOp.source);
        src.left = std::max(src.left, int32(0));
        src.top = std::max(src.top, int32(0));
        src.right = std::min(src.right, image.width - 1);
        src.bottom = std::min(src.bottom, image.height - 1);
        if (dst.IsEmpty() || src.IsEmpty() || image.pixels == nullptr)
            return;
        int64 dstWidth = int64(dst.right) - dst.left + 1,
              dstHeight = int64(dst.bottom) - dst.top + 1;
        int64 srcWidth = src.right - src.left + 1, srcHeight = src.bottom - src.top + 1;
        // The destination pixels that the clip leaves.
        PixelBox visible{std::max(dst.left, fClip.left - fOriginX),
            std::max(dst.top, fClip.top - fOriginY), std::min(dst.right, fClip.right - fOriginX),
            std::min(dst.bottom, fClip.bottom - fOriginY)};
        if (visible.IsEmpty())
            return;
        const bool scaled = dstWidth != srcWidth || dstHeight != srcHeight;
        if (scaled && fTarget.Antialias() && srcWidth <= kLargestFiltered
            && srcHeight <= kLargestFiltered) {
            RunFilteredBitmap(dst, src, visible);
            return;
        }
        if (!scaled && fOp.mode == B_OP_COPY) {
            for (int32 y = visible.top; y <= visible.bottom; y++) {
                int32 left = visible.left, right = visible.right;
                if (!ClipRun(y, left, right))
                    continue;
                const uint32* row = image.pixels
                    + size_t(src.top + (y - dst.top)) * size_t(image.wordsPerRow)
                    + size_t(src.left + (left - dst.left));
                fTarget.CopyRow(left + fOriginX, y + fOriginY, row, right - left + 1,
                    !image.hasAlpha);
            }
            return;
        }
        std::vector<int32> columns(static_cast<size_t>(visible.right - visible.left + 1));
        for (int32 x = visible.left; x <= visible.right; x++) {
            int64 i = x - dst.left;
            columns[size_t(x - visible.left)] =
                src.left + int32(((2 * i + 1) * srcWidth) / (2 * dstWidth));
        }
        for (int32 y = visible.top; y <= visible.bottom; y++) {
            int32 sy =
                src.top + int32(((2 * int64(y - dst.top) + 1) * srcHeight) / (2 * dstHeight));
            for (int32 x = visible.left; x <= visible.right; x++) {
                rgb_color color =
                    ColorOf(image.At(columns[size_t(x - visible.left)], sy), image.hasAlpha);
                Emit(x, y, Source{color, true, 255, true});
            }
        }
    }

    // pixman's fixed-point coordinates hold 15 bits of pixels.
    static constexpr int64 kLargestFiltered = 16384;

    // The source part scaled by pixman (see ScaleFiltered), kept by content: a window zooming
    // between its sizes scales each size once, and a changed image hashes differently.
    void RunFilteredBitmap(const PixelBox& dst, const PixelBox& src, const PixelBox& visible)
    {
        const ImagePixels& image = fOp.image;
        ScaleKey key;
        key.sourceWidth = src.right - src.left + 1;
        key.sourceHeight = src.bottom - src.top + 1;
        key.content = HashOfPixels(image, src.left, src.top, key.sourceWidth, key.sourceHeight);
        key.destinationWidth = dst.right - dst.left + 1;
        key.destinationHeight = dst.bottom - dst.top + 1;
        key.left = visible.left - dst.left;
        key.top = visible.top - dst.top;
        key.width = visible.right - visible.left + 1;
        key.height = visible.bottom - visible.top + 1;
        key.hasAlpha = image.hasAlpha;
        // Outside COPY the transparent colour marks unpainted pixels: they take part as alpha 0.
        key.keyed = fOp.mode != B_OP_COPY;
        ScaledPixels scaled = FindScaled(key);
        if (scaled == nullptr) {
            scaled = ScaleFiltered(image, src, key);
            if (scaled == nullptr)
                return;
            KeepScaled(key, scaled);
        }
        for (int32 y = 0; y < key.height; y++) {
            const int32 viewY = visible.top + y;
            int32 left = visible.left, right = visible.right;
            if (!ClipRun(viewY, left, right))
                continue;
            const uint32* row = scaled->data() + size_t(y) * size_t(key.width);
            if (fOp.mode == B_OP_COPY) {
                fTarget.CopyRow(left + fOriginX, viewY + fOriginY, row + (left - visible.left),
                    right - left + 1, false);
                continue;
            }
            for (int32 x = left; x <= right; x++)
                Emit(x, viewY, Source{ColorOfPixel(row[x - visible.left]), true, 255, true});
        }
    }

    // The source part scaled by pixman on premultiplied pixels, so colours of transparent pixels
    // never bleed into their neighbours: area averaging (a box as wide as one destination pixel)
    // along an axis that shrinks, bilinear interpolation along one that grows. The image's border
    // pixels extend outwards. Only the part of the destination that `key` names is computed;
    // the result has straight alpha.
    static ScaledPixels ScaleFiltered(const ImagePixels& image, const PixelBox& src,
        const ScaleKey& key)
    {
        const int32 srcWidth = key.sourceWidth, srcHeight = key.sourceHeight;
        std::vector<uint32> premultiplied(size_t(srcWidth) * size_t(srcHeight));
        for (int32 y = 0; y < srcHeight; y++) {
            for (int32 x = 0; x < srcWidth; x++) {
                rgb_color c = ColorOf(image.At(src.left + x, src.top + y), image.hasAlpha);
                uint32 a = key.keyed && IsTransparent(c) ? 0 : c.alpha;
                auto times = [a](uint8 v) { return (uint32(v) * a + 127) / 255; };
                premultiplied[size_t(y) * size_t(srcWidth) + size_t(x)] = (a << 24)
                    | (times(c.red) << 16) | (times(c.green) << 8) | times(c.blue);
            }
        }
        const int32 outWidth = key.width, outHeight = key.height;
        auto out = std::make_shared<std::vector<uint32>>(size_t(outWidth) * size_t(outHeight));
        pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, srcWidth, srcHeight,
            premultiplied.data(), srcWidth * 4);
        pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, outWidth, outHeight,
            out->data(), outWidth * 4);
        if (from == nullptr || to == nullptr) {
            if (from != nullptr)
                pixman_image_unref(from);
            if (to != nullptr)
                pixman_image_unref(to);
            return nullptr;
        }
        // Destination pixel (x, y) of the output shows the source around
        // ((x + offset + 1/2) * scale); the offset of the computed part goes into the transform
        // in source pixels, so that fixed point never holds a far destination coordinate.
        const double scaleX = double(srcWidth) / double(key.destinationWidth);
        const double scaleY = double(srcHeight) / double(key.destinationHeight);
        pixman_transform_t transform;
        pixman_transform_init_identity(&transform);
        transform.matrix[0][0] = pixman_double_to_fixed(scaleX);
        transform.matrix[1][1] = pixman_double_to_fixed(scaleY);
        transform.matrix[0][2] = pixman_double_to_fixed(double(key.left) * scaleX);
        transform.matrix[1][2] = pixman_double_to_fixed(double(key.top) * scaleY);
        pixman_image_set_transform(from, &transform);
        pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
        // Growing both ways is plain bilinear interpolation. Otherwise separable kernels: a
        // shrinking axis weighs each source pixel by how much of it the destination pixel covers
        // (a pixel-wide box seen through a box as wide as the destination pixel); a growing axis
        // interpolates linearly. Positions are exact to 1/256 of a pixel.
        if (scaleX <= 1 && scaleY <= 1) {
            pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        } else {
            auto reconstruct = [](double scale) {
                return scale > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_LINEAR;
            };
            auto sample = [](double scale) {
                return scale > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE;
            };
            int parameterCount = 0;
            pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(&parameterCount,
                pixman_double_to_fixed(std::max(scaleX, 1.0)),
                pixman_double_to_fixed(std::max(scaleY, 1.0)), reconstruct(scaleX),
                reconstruct(scaleY), sample(scaleX), sample(scaleY), 8, 8);
            if (parameters == nullptr) {
                pixman_image_unref(from);
                pixman_image_unref(to);
                return nullptr;
            }
            pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters,
                parameterCount);
            free(parameters);
        }
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, outWidth,
            outHeight);
        pixman_image_unref(from);
        pixman_image_unref(to);

        for (uint32& p : *out) {
            const uint32 a = p >> 24;
            auto straight = [a](uint32 v) {
                return a == 0 ? 0u : std::min<uint32>(255, (v * 255 + a / 2) / a);
            };
            p = (a << 24) | (straight((p >> 16) & 0xFF) << 16) | (straight((p >> 8) & 0xFF) << 8)
                | straight(p & 0xFF);
        }
        return out;
    }

    Target& fTarget;
    const DrawOp& fOp;
    int32 fOriginX;
    int32 fOriginY;
    PixelRect fClip;
};

}  // namespace

PixelRect Paint(FrameBuffer& target, const DrawOp& op, int32 originX, int32 originY,
    const PixelRect& clip)
{
    FrameTarget frame(target);
    Renderer<FrameTarget>(frame, op, originX, originY, clip).Run();
    return frame.Touched();
}

ShapeMask RenderPictureMask(const PictureData& picture, BPoint offset, int32 width, int32 height)
{
    ShapeMask mask;
    mask.width = std::max(width, int32(0));
    mask.height = std::max(height, int32(0));
    mask.bits.assign(size_t(mask.width) * size_t(mask.height), 0);
    MaskTarget target(mask);
    PixelRect all{0, 0, mask.width - 1, mask.height - 1};
    for (const DrawOp& op : picture.ops)
        Renderer<MaskTarget>(target, op, PixelOf(offset.x), PixelOf(offset.y), all).Run();
    return mask;
}

std::vector<MaskRect> MaskRectangles(const ShapeMask& mask)
{
    std::vector<MaskRect> rects;
    size_t bandStart = 0;  // first rectangle of the band that the next row may extend
    std::vector<std::pair<int32, int32>> previous, runs;
    for (int32 y = 0; y < mask.height; y++) {
        runs.clear();
        for (int32 x = 0; x < mask.width; x++) {
            if (!mask.At(x, y))
                continue;
            int32 start = x;
            while (x + 1 < mask.width && mask.At(x + 1, y))
                x++;
            runs.emplace_back(start, x - start + 1);
        }
        if (!runs.empty() && runs == previous && rects.back().y + rects.back().height == y) {
            for (size_t i = bandStart; i < rects.size(); i++)
                rects[i].height++;
        } else {
            bandStart = rects.size();
            for (auto [x, width] : runs)
                rects.push_back({x, y, width, 1});
        }
        previous = runs;
    }
    return rects;
}

}  // namespace BPrivate

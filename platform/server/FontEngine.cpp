// Text measuring and rendering through Qt's font engine: QPainter on a QImage, usable off the GUI thread.
#include <server/FontEngine.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace BPrivate {

namespace {

// Window threads measure and render text at the same time. Qt keeps font engines per thread, but
// fontconfig and HarfBuzz underneath share caches; one lock keeps every use of them in turn, which
// costs little for the short texts of controls.
std::mutex gFontLock;

bool HaveFontDatabase()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QFont ToQFont(const BFont& font, bool antialias)
{
    font_family family;
    font_style style;
    font.GetFamilyAndStyle(&family, &style);
    QFont result{QString::fromUtf8(family)};
    if (style[0] != '\0')
        result.setStyleName(QString::fromUtf8(style));
    result.setPixelSize(int(std::clamp(std::lround(font.Size()), 1L, 10000L)));
    result.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    return result;
}

}  // namespace

float FontStringWidth(const BFont& font, const char* text, int32 length)
{
    if (text == nullptr || length <= 0 || !HaveFontDatabase())
        return 0;
    std::lock_guard<std::mutex> lock(gFontLock);
    QFontMetricsF metrics(ToQFont(font, true));
    qsizetype bytes = qsizetype(strnlen(text, size_t(length)));
    return float(metrics.horizontalAdvance(QString::fromUtf8(text, bytes)));
}

font_height FontHeight(const BFont& font)
{
    if (!HaveFontDatabase())
        return font_height{0, 0, 0};
    std::lock_guard<std::mutex> lock(gFontLock);
    QFontMetricsF metrics(ToQFont(font, true));
    return font_height{float(metrics.ascent()), float(metrics.descent()), float(metrics.leading())};
}

TextCoverage RenderText(const BFont& font, const std::string& text, bool antialias,
    const TextArea& area)
{
    TextCoverage coverage;
    if (text.empty() || !HaveFontDatabase())
        return coverage;
    std::lock_guard<std::mutex> lock(gFontLock);
    QFont qfont = ToQFont(font, antialias);
    QString string = QString::fromStdString(text);
    // In Qt's coordinates the baseline runs along the bottom edge of the pixel row where ours
    // lies: our row r is Qt's row r - 1. The image covers [left, right) x [top, bottom) of Qt's
    // pixels: the text's box with a pixel to spare, cut to the area wanted.
    QRectF box = QFontMetricsF(qfont).boundingRect(string);
    int left = std::max(int(std::floor(box.left())) - 1, area.left);
    int top = std::max(int(std::floor(box.top())) - 1, area.top - 1);
    int right = std::min(int(std::ceil(box.right())) + 1, area.right + 1);
    int bottom = std::min(int(std::ceil(box.bottom())) + 1, area.bottom);
    if (right <= left || bottom <= top)
        return coverage;

    QImage image(right - left, bottom - top, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, antialias);
        painter.setFont(qfont);
        painter.setPen(QColor(0, 0, 0, 255));
        painter.drawText(QPointF(-left, -top), string);
    }
    coverage.left = left;
    coverage.top = top + 1;
    coverage.width = image.width();
    coverage.height = image.height();
    coverage.alpha.resize(size_t(coverage.width) * size_t(coverage.height));
    for (int y = 0; y < image.height(); y++) {
        const uchar* row = image.constScanLine(y);
        std::copy(row, row + image.width(), coverage.alpha.begin() + ptrdiff_t(y) * coverage.width);
    }
    return coverage;
}

}  // namespace BPrivate

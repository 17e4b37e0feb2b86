// Decoding through QImageReader (no QPixmap, so any thread will do), with the readers' complaints
// about broken files kept off the terminal.
#include <server/ImageDecoder.h>

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstring>
#include <mutex>

#include <interface/Bitmap.h>

namespace BPrivate {

namespace {

// Set while this thread decodes: its Qt messages are the readers' and are dropped.
thread_local bool tDecoding = false;
QtMessageHandler gPreviousHandler = nullptr;

void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (tDecoding)
        return;
    if (gPreviousHandler != nullptr)
        gPreviousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

void InstallFilterOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { gPreviousHandler = qInstallMessageHandler(FilterMessages); });
}

QImage Read(const char* path)
{
    InstallFilterOnce();
    tDecoding = true;
    QImageReader reader(QString::fromLocal8Bit(path));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    tDecoding = false;
    return image;
}

}  // namespace

BBitmap* DecodeImageFile(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    QImage image = Read(path);
    if (image.isNull())
        return nullptr;
    // Little-endian 0xAARRGGBB words are B_RGBA32's blue, green, red, alpha bytes.
    image = image.convertToFormat(QImage::Format_ARGB32);
    auto* bitmap = new BBitmap(BRect(0, 0, image.width() - 1, image.height() - 1), B_RGBA32);
    if (bitmap->InitCheck() != B_OK) {
        delete bitmap;
        return nullptr;
    }
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int y = 0; y < image.height(); y++)
        std::memcpy(bits + size_t(y) * size_t(bitmap->BytesPerRow()), image.constScanLine(y),
            size_t(image.width()) * 4);
    return bitmap;
}

}  // namespace BPrivate

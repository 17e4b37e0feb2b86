// Decoding through QImageReader (no QPixmap, so any thread will do), with the readers' complaints
// about broken files kept off the terminal, and the last images decoded kept by their bytes.
#include <server/ImageDecoder.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

uint32 Crc32(const uchar* data, size_t length)
{
    static const std::array<uint32, 256> table = [] {
        std::array<uint32, 256> t{};
        for (uint32 n = 0; n < 256; n++) {
            uint32 c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint32 BigEndian32(const uchar* p)
{
    return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3]);
}

bool IsPng(const QByteArray& data)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    return data.size() >= 8 && std::memcmp(data.constData(), kSignature, 8) == 0;
}

// libpng reports a broken file by writing to stderr itself, past Qt's message handler, so a PNG
// is checked first: every chunk whole, its checksum right, up to the closing IEND.
bool IsSoundPng(const QByteArray& data)
{
    if (!IsPng(data))
        return true;  // not a PNG: nothing to check
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    size_t size = size_t(data.size());
    for (size_t at = 8; at + 12 <= size;) {
        size_t length = BigEndian32(bytes + at);
        if (length > size - at - 12)
            return false;
        if (Crc32(bytes + at + 4, length + 4) != BigEndian32(bytes + at + 8 + length))
            return false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0)
            return true;
        at += length + 12;
    }
    return false;
}

// The largest image decoded: 4096 x 4096 pixels (64 MiB as 32-bit pixels), four times the
// largest icon edge in each direction. Anything larger is refused before any pixel is allocated.
const qint64 kMaxPixels = qint64(4096) * 4096;
// The largest image file read: that many pixels stored uncompressed at 32 bits, and room for the
// headers and metadata around them.
const qint64 kMaxFileBytes = kMaxPixels * 4 + (qint64(1) << 20);

// The bytes of a regular file of at most kMaxFileBytes; empty for anything else. Opened without
// blocking and checked on the descriptor, so a FIFO, a device or a folder never stalls the thread.
QByteArray ReadBounded(const char* path)
{
    int fd;
    do {
        fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return QByteArray();
    QByteArray data;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes) {
        // Read by pieces past the size stated, in case the file grew or lied about it (sparse).
        const qint64 piece = 1 << 16;
        for (;;) {
            const qint64 start = data.size();
            if (start > kMaxFileBytes) {
                data.clear();
                break;
            }
            data.resize(start + piece);
            const ssize_t got = read(fd, data.data() + start, size_t(piece));
            if (got < 0 && errno == EINTR) {
                data.resize(start);
                continue;
            }
            data.resize(start + (got > 0 ? got : 0));
            if (got < 0)
                data.clear();
            if (got <= 0)
                break;
        }
    }
    close(fd);
    return data;
}

// The last images decoded, kept by their files' bytes: the dock reads one file again and again
// (to size the row, to draw, at each reshape of a zoom), and comparing bytes is far cheaper than
// decoding them. Bounded so that it holds a few icons, not the row.
struct Decoded {
    QByteArray bytes;
    QImage image;  // ARGB32
};
std::mutex gDecodedLock;
auto& gDecoded = *new std::deque<Decoded>;  // most recent first; guarded by gDecodedLock
qint64 gDecodedCost = 0;                    // guarded by gDecodedLock
const qint64 kDecodedCost = 2 << 20;

qint64 CostOf(const Decoded& decoded)
{
    return decoded.bytes.size() + decoded.image.sizeInBytes();
}

QImage FindDecoded(const QByteArray& bytes)
{
    std::lock_guard<std::mutex> hold(gDecodedLock);
    for (auto it = gDecoded.begin(); it != gDecoded.end(); ++it) {
        if (it->bytes == bytes) {
            Decoded found = *it;
            gDecoded.erase(it);
            gDecoded.push_front(found);
            return found.image;
        }
    }
    return QImage();
}

void KeepDecoded(QByteArray bytes, const QImage& image)
{
    bytes.squeeze();  // read by pieces: the array may hold room for more
    Decoded decoded{bytes, image};
    if (CostOf(decoded) > kDecodedCost)
        return;
    std::lock_guard<std::mutex> hold(gDecodedLock);
    gDecoded.push_front(decoded);
    gDecodedCost += CostOf(decoded);
    while (gDecodedCost > kDecodedCost) {
        gDecodedCost -= CostOf(gDecoded.back());
        gDecoded.pop_back();
    }
}

QImage Read(const char* path)
{
    QByteArray data = ReadBounded(path);
    if (data.isEmpty())
        return QImage();
    QImage kept = FindDecoded(data);
    if (!kept.isNull())
        return kept;
    if (!IsSoundPng(data))
        return QImage();
    InstallFilterOnce();
    tDecoding = true;
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // Left to find the format, the reader asks every image plugin whether it reads the bytes
    // before it tries the readers built in: a tenth of the dock's start-up, one PNG per icon.
    if (IsPng(data)) {
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    }
    reader.setAutoTransform(true);
    // The reader's own guard (in MiB) stands for the check below with formats that state no size.
    reader.setAllocationLimit(int(kMaxPixels * 4 >> 20));
    const QSize size = reader.size();
    QImage image;
    if (!size.isValid() || qint64(size.width()) * size.height() <= kMaxPixels)
        image = reader.read();
    tDecoding = false;
    if (image.isNull() || qint64(image.width()) * image.height() > kMaxPixels)
        return QImage();
    // Little-endian 0xAARRGGBB words are B_RGBA32's blue, green, red, alpha bytes.
    image = image.convertToFormat(QImage::Format_ARGB32);
    KeepDecoded(data, image);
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
    // The bitmap reads the decoded image (32-bit rows are exactly 4 x width bytes, the natural
    // stride) until it is written: most are only drawn, and those a caller changes copy then.
    const BRect bounds(0, 0, image.width() - 1, image.height() - 1);
    auto held = std::make_shared<const QImage>(std::move(image));
    const uchar* bits = held->constBits();
    return NewSharingBitmap(bounds, SharedPixels{std::move(held), bits});
}

}  // namespace BPrivate

// BTranslationUtils::GetBitmap on real files of every format the host reads, and on files it must refuse.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <interface/Bitmap.h>
#include <support/TempHome.h>
#include <translation/TranslationUtils.h>

namespace {

// The pixel (x, y) of a B_RGBA32 bitmap as blue, green, red, alpha.
struct Bgra {
    uint8 b, g, r, a;
};

Bgra PixelAt(const BBitmap& bitmap, int32 x, int32 y)
{
    const uint8* p = static_cast<const uint8*>(bitmap.Bits()) + y * bitmap.BytesPerRow() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A 24 x 16 picture (large enough for lossy coders to keep its colours): the left half opaque
// red, the right half opaque blue, pixel (23, 0) half transparent green and (23, 15) transparent.
QImage TestImage()
{
    QImage image(24, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 24; x++)
            image.setPixel(x, y, x < 12 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 255));
    image.setPixel(23, 0, qRgba(0, 255, 0, 128));
    image.setPixel(23, 15, qRgba(0, 0, 0, 0));
    return image;
}

// Qt reads GIF but has no writer: a plain GIF89a of the image's pixels, whose colours must be
// among the four of its palette. The LZW stream restarts every two codes, so codes stay 3 bits.
QByteArray GifOf(const QImage& image)
{
    const QRgb palette[4] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(0, 0, 0)};
    QByteArray gif("GIF89a");
    auto word = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char(value >> 8));
    };
    word(image.width());
    word(image.height());
    gif.append(char(0x81));  // a global table of 4 colours
    gif.append(char(0));
    gif.append(char(0));
    for (QRgb colour : palette) {
        gif.append(char(qRed(colour)));
        gif.append(char(qGreen(colour)));
        gif.append(char(qBlue(colour)));
    }
    gif.append(',');
    word(0);
    word(0);
    word(image.width());
    word(image.height());
    gif.append(char(0));
    gif.append(char(2));  // minimum code size: clear is 4, end is 5

    QByteArray codes;
    uint32 bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= uint32(code) << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8)
            codes.append(char(bits & 0xFF));
    };
    int emitted = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) {
            if (emitted++ % 2 == 0)
                put(4);
            QRgb pixel = image.pixel(x, y) | 0xFF000000;
            put(int(std::find(palette, palette + 4, pixel) - palette));
        }
    put(5);
    if (count > 0)
        codes.append(char(bits & 0xFF));
    for (int at = 0; at < codes.size(); at += 255) {
        QByteArray block = codes.mid(at, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0));
    gif.append(';');
    return gif;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs `body` with the process's stderr captured, and returns what was written to it.
template <typename Body>
std::string CapturingStderr(Body body)
{
    std::fflush(stderr);
    char name[] = "/tmp/stderr-XXXXXX";
    int file = mkstemp(name);
    int saved = dup(2);
    dup2(file, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(name);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    close(file);
    unlink(name);
    return text;
}

}  // namespace

TEST(GetBitmap, DecodesEveryHostFormatIntoStraightRgba32)
{
    TempHome home;
    struct Case {
        const char* format;
        bool lossless;
        bool keepsAlpha;
    } cases[] = {
        {"png", true, true},
        {"bmp", true, false},
        {"gif", true, false},
        {"webp", false, true},
        {"jpg", false, false},
        {"ico", true, true},
        {"tiff", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // A neutral file name: the content decides the format.
        std::string path = home.Path() + "/image-" + c.format + ".data";
        QImage image = TestImage();
        if (!c.keepsAlpha)
            image = image.convertToFormat(QImage::Format_RGB32);
        if (std::string(c.format) == "gif") {
            WriteText(path, GifOf(image).toStdString());
        } else {
            QImageWriter writer(QString::fromStdString(path), c.format);
            if (!c.lossless)
                writer.setQuality(100);
            ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        }

        std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(path.c_str()));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->ColorSpace(), B_RGBA32);
        EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 23, 15));
        int tolerance = c.lossless ? 0 : 24;
        Bgra red = PixelAt(*bitmap, 4, 8);
        EXPECT_NEAR(red.r, 255, tolerance);
        EXPECT_NEAR(red.b, 0, tolerance);
        EXPECT_EQ(red.a, 255);
        Bgra blue = PixelAt(*bitmap, 18, 8);
        EXPECT_NEAR(blue.b, 255, tolerance);
        EXPECT_NEAR(blue.r, 0, tolerance);
        if (c.keepsAlpha && c.lossless) {
            // Straight alpha: the colour of a half-transparent pixel is not darkened.
            Bgra half = PixelAt(*bitmap, 23, 0);
            EXPECT_EQ(half.g, 255);
            EXPECT_EQ(half.a, 128);
            EXPECT_EQ(PixelAt(*bitmap, 23, 15).a, 0);
        }
    }
}

TEST(GetBitmap, RendersSvgAtItsOwnSize)
{
    TempHome home;
    std::string path = home.Path() + "/shape.svg";
    WriteText(path,
        "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
        "<rect x='0' y='0' width='20' height='20' fill='#ff0000'/></svg>");
    std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(path.c_str()));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 39, 19));
    Bgra inside = PixelAt(*bitmap, 5, 10);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.a, 255);
    EXPECT_EQ(PixelAt(*bitmap, 30, 10).a, 0);
}

TEST(GetBitmap, RefusesWhatIsNotAnImageWithoutAWord)
{
    TempHome home;
    std::string text = home.Path() + "/notes.png";
    WriteText(text, "just some words, not a picture\n");
    // A real PNG cut short after its header, and one with its pixel data overwritten.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage big(64, 64, QImage::Format_ARGB32);
    big.fill(qRgba(10, 200, 30, 255));
    ASSERT_TRUE(big.save(&buffer, "png"));
    std::string truncated = home.Path() + "/truncated.png";
    WriteText(truncated, png.left(40).toStdString());
    std::string garbled = home.Path() + "/garbled.png";
    QByteArray broken = png;
    for (int i = 60; i < broken.size() - 12; i++)
        broken[i] = char(i * 7);
    WriteText(garbled, broken.toStdString());
    // Other formats cut short.
    std::vector<std::string> cut;
    for (const char* format : {"jpg", "gif", "webp", "bmp"}) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        if (std::string(format) == "gif")
            out.write(GifOf(TestImage().convertToFormat(QImage::Format_RGB32).scaled(64, 64)));
        else
            ASSERT_TRUE(big.save(&out, format));
        cut.push_back(home.Path() + "/cut." + format);
        WriteText(cut.back(), bytes.left(bytes.size() / 3).toStdString());
    }
    std::string empty = home.Path() + "/empty.jpg";
    WriteText(empty, "");
    std::string missing = home.Path() + "/nothing-here.png";

    std::string printed = CapturingStderr([&] {
        for (const std::string& path : {text, truncated, garbled, empty, missing, home.Path()})
            EXPECT_EQ(BTranslationUtils::GetBitmap(path.c_str()), nullptr) << path;
        for (const std::string& path : cut) {
            BBitmap* bitmap = BTranslationUtils::GetBitmap(path.c_str());
            // A reader may show what it got of the picture; what matters is that it stays quiet.
            delete bitmap;
        }
        EXPECT_EQ(BTranslationUtils::GetBitmap(nullptr), nullptr);
        EXPECT_EQ(BTranslationUtils::GetBitmapFile(""), nullptr);
    });
    EXPECT_EQ(printed, "");
}

TEST(GetBitmap, WorksOnManyThreadsAtOnce)
{
    TempHome home;
    std::string path = home.Path() + "/image.png";
    ASSERT_TRUE(TestImage().save(QString::fromStdString(path), "png"));
    std::vector<std::thread> threads;
    std::atomic<int> decoded{0};
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; i++) {
                std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(path.c_str()));
                if (bitmap != nullptr && PixelAt(*bitmap, 23, 0).a == 128)
                    decoded++;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(decoded.load(), 160);
}

namespace {

off_t FileLength(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

// Decoded images are kept by their files' bytes: what a path holds now is what it decodes to, and
// a caller's bitmap is its own.
TEST(GetBitmap, DecodesWhatTheFileHoldsNow)
{
    TempHome home;
    // Uncompressed, so that both pictures below make files of one length.
    std::string path = home.Path() + "/image.bmp";
    ASSERT_TRUE(TestImage().save(QString::fromStdString(path), "bmp"));
    std::unique_ptr<BBitmap> first(BTranslationUtils::GetBitmap(path.c_str()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PixelAt(*first, 4, 8).r, 255);

    // The caller's changes stay in its bitmap.
    std::memset(first->Bits(), 0, size_t(first->BitsLength()));
    std::unique_ptr<BBitmap> again(BTranslationUtils::GetBitmap(path.c_str()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(PixelAt(*again, 4, 8).r, 255);

    // Rewritten in place with the halves swapped: same path, length and format, other pixels.
    const off_t length = FileLength(path);
    ASSERT_TRUE(TestImage().mirrored(true, false).save(QString::fromStdString(path), "bmp"));
    ASSERT_EQ(FileLength(path), length);
    std::unique_ptr<BBitmap> rewritten(BTranslationUtils::GetBitmap(path.c_str()));
    ASSERT_NE(rewritten, nullptr);
    EXPECT_EQ(PixelAt(*rewritten, 4, 8).b, 255);
    EXPECT_EQ(PixelAt(*rewritten, 4, 8).r, 0);

    // Broken after a good read: refused, not answered from what it held before.
    WriteText(path, "not an image");
    EXPECT_EQ(BTranslationUtils::GetBitmap(path.c_str()), nullptr);
}

// Bitmaps of one file may read one decoded image until they are written: a write, through
// whichever bitmap or copy, changes that bitmap alone, also when the others were made before it.
TEST(GetBitmap, EachBitmapOfAFileIsWrittenAlone)
{
    TempHome home;
    std::string path = home.Path() + "/image.png";
    ASSERT_TRUE(TestImage().save(QString::fromStdString(path), "png"));
    std::unique_ptr<BBitmap> first(BTranslationUtils::GetBitmap(path.c_str()));
    std::unique_ptr<BBitmap> second(BTranslationUtils::GetBitmap(path.c_str()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    BBitmap copy(second.get());
    ASSERT_EQ(copy.InitCheck(), B_OK);

    struct Case {
        const char* name;
        BBitmap* written;
    } cases[] = {{"first", first.get()}, {"copy", &copy}, {"second", second.get()}};
    std::vector<const BBitmap*> untouched = {first.get(), second.get(), &copy};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(c.written->Bits(), 0x11, size_t(c.written->BitsLength()));
        untouched.erase(std::find(untouched.begin(), untouched.end(), c.written));
        EXPECT_EQ(PixelAt(*c.written, 4, 8).r, 0x11);
        for (const BBitmap* other : untouched) {
            EXPECT_EQ(PixelAt(*other, 4, 8).r, 255);
            EXPECT_EQ(PixelAt(*other, 23, 0).a, 128);
        }
        std::unique_ptr<BBitmap> fresh(BTranslationUtils::GetBitmap(path.c_str()));
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(PixelAt(*fresh, 4, 8).r, 255);
    }
}

// The first writer of a bitmap that still reads the decoded image makes its pixels its own: on
// many threads at once, every one gets the same pixels, the file's.
TEST(GetBitmap, ABitmapAskedForItsPixelsOnManyThreadsHasOneSetOfThem)
{
    TempHome home;
    std::string path = home.Path() + "/image.png";
    ASSERT_TRUE(TestImage().save(QString::fromStdString(path), "png"));
    for (int round = 0; round < 20; round++) {
        std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(path.c_str()));
        ASSERT_NE(bitmap, nullptr);
        std::vector<void*> seen(8);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < seen.size(); t++)
            threads.emplace_back([&, t] { seen[t] = bitmap->Bits(); });
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_NE(seen[0], nullptr);
        for (void* bits : seen)
            EXPECT_EQ(bits, seen[0]);
        EXPECT_EQ(PixelAt(*bitmap, 23, 0).a, 128);
    }
}

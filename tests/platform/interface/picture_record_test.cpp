// Pictures recorded through BView, as the dock records its shapes: from real image files, with the
// recorded state, offsets and nesting; the source bitmap may go before the picture is used.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <memory>
#include <string>

#include <bitmap/Experimental.h>
#include <interface/Bitmap.h>
#include <interface/DrawingOps.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <server/Painter.h>
#include <support/TempHome.h>
#include <translation/TranslationUtils.h>

using BPrivate::PictureDataOf;
using BPrivate::RenderPictureMask;
using BPrivate::ShapeMask;

namespace {

// Records the icon shape of an image file into `rect`, step by step as an icon window does.
std::unique_ptr<BPicture> IconShape(const std::string& path, BRect rect)
{
    std::unique_ptr<BBitmap> image(BTranslationUtils::GetBitmap(path.c_str()));
    if (image == nullptr)
        return nullptr;
    BView view(rect, "", B_FOLLOW_NONE, 0);
    auto picture = std::make_unique<BPicture>();
    view.BeginPicture(picture.get());
    view.SetHighColor(B_TRANSPARENT_COLOR);
    view.SetDrawingMode(B_OP_OVER);
    BExperimental::blend_bitmap_color(image.get(), B_TRANSPARENT_COLOR, 0);
    view.DrawBitmapAsync(image.get(), rect);
    EXPECT_EQ(view.EndPicture(), picture.get());
    return picture;  // `image` is freed here, before the shape is made
}

int32 Covered(const ShapeMask& mask)
{
    int32 count = 0;
    for (uint8 bit : mask.bits)
        count += bit;
    return count;
}

}  // namespace

TEST(PictureRecord, IconShapeFromAnImageFileAtRestAndZoomed)
{
    TempHome home;
    // 40 x 30: a transparent background, an opaque triangle with a transparent hole, and a
    // faint (alpha 30) pixel that still counts as painted.
    QImage source(40, 30, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    {
        QPainter painter(&source);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 40, 40));
        painter.drawPolygon(QPolygon({QPoint(2, 28), QPoint(20, 1), QPoint(38, 28)}));
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.drawRect(16, 16, 6, 6);
    }
    source.setPixel(0, 0, qRgba(0, 0, 255, 30));
    std::string path = home.Path() + "/figure.png";
    ASSERT_TRUE(source.save(QString::fromStdString(path)));

    for (int32 size : {100, 150}) {
        SCOPED_TRACE(size);
        std::unique_ptr<BPicture> picture = IconShape(path, BRect(0, 0, size, size));
        ASSERT_NE(picture, nullptr);
        ShapeMask mask = RenderPictureMask(PictureDataOf(*picture), B_ORIGIN, size + 1, size + 1);
        for (int32 y = 0; y <= size; y++)
            for (int32 x = 0; x <= size; x++) {
                int sx = int(std::floor((x + 0.5) * 40 / (size + 1)));
                int sy = int(std::floor((y + 0.5) * 30 / (size + 1)));
                ASSERT_EQ(mask.At(x, y), qAlpha(source.pixel(sx, sy)) != 0) << x << "," << y;
            }
    }

    // An image without transparency (a JPEG has no alpha at all) covers the whole rectangle.
    std::string photo = home.Path() + "/photo.jpg";
    ASSERT_TRUE(source.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(photo)));
    std::unique_ptr<BPicture> full = IconShape(photo, BRect(0, 0, 100, 100));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(Covered(RenderPictureMask(PictureDataOf(*full), B_ORIGIN, 101, 101)), 101 * 101);

    EXPECT_EQ(IconShape(home.Path() + "/missing.png", BRect(0, 0, 100, 100)), nullptr);
}

TEST(PictureRecord, OperationsKeepTheStateTheyWereRecordedWith)
{
    BView view(BRect(0, 0, 49, 49), "", B_FOLLOW_NONE, 0);
    BPicture picture;
    view.BeginPicture(&picture);
    view.SetDrawingMode(B_OP_COPY);
    view.FillRect(BRect(0, 0, 9, 9), B_SOLID_LOW);  // COPY paints the low colour
    view.SetDrawingMode(B_OP_OVER);
    view.FillRect(BRect(20, 0, 29, 9), B_SOLID_LOW);  // OVER leaves it out
    view.SetHighColor(B_TRANSPARENT_COLOR);
    view.FillRect(BRect(0, 20, 9, 29));  // a transparent high colour too
    view.SetHighColor(0, 0, 0);
    view.SetPenSize(3);
    view.StrokeLine(BPoint(20, 25), BPoint(29, 25));
    view.EndPicture();
    // Changes after the recording do not reach it.
    view.SetPenSize(1);
    view.SetDrawingMode(B_OP_COPY);

    ShapeMask mask = RenderPictureMask(PictureDataOf(picture), B_ORIGIN, 50, 50);
    EXPECT_TRUE(mask.At(0, 0) && mask.At(9, 9));
    EXPECT_FALSE(mask.At(20, 0) || mask.At(29, 9));
    EXPECT_FALSE(mask.At(0, 20) || mask.At(5, 25));
    // A wide pen is a square dot: 3 rows, reaching a pixel past each end.
    EXPECT_TRUE(mask.At(19, 24) && mask.At(30, 26) && mask.At(25, 24));
    EXPECT_FALSE(mask.At(25, 23) || mask.At(25, 27) || mask.At(18, 25) || mask.At(31, 25));
    EXPECT_EQ(Covered(mask), 100 + 36);
    EXPECT_EQ(view.PenLocation(), BPoint(29, 25));

    // A view outside any window and not recording draws nowhere, harmlessly.
    view.FillRect(BRect(0, 0, 49, 49));
    view.DrawString("text");
    view.DrawBitmap(nullptr);
    view.DrawPicture(&picture);
    EXPECT_EQ(Covered(RenderPictureMask(PictureDataOf(picture), B_ORIGIN, 50, 50)), 136);
}

TEST(PictureRecord, PicturesDrawnIntoPicturesMoveByTheirPoint)
{
    BView view(BRect(0, 0, 99, 99), "", B_FOLLOW_NONE, 0);
    BPicture inner;
    view.BeginPicture(&inner);
    view.FillRoundRect(BRect(0, 0, 19, 11), 5, 5);
    view.FillEllipse(BRect(2, 14, 12, 20));
    view.EndPicture();

    BPicture outer;
    view.BeginPicture(&outer);
    view.DrawPicture(&inner, BPoint(30, 40));
    view.MovePenTo(60, 5);
    view.DrawPicture(&inner);  // at the pen
    view.DrawPicture(&outer);  // itself: ignored
    view.EndPicture();

    ShapeMask small = RenderPictureMask(PictureDataOf(inner), B_ORIGIN, 100, 100);
    ShapeMask big = RenderPictureMask(PictureDataOf(outer), B_ORIGIN, 100, 100);
    for (int32 y = 0; y < 100; y++)
        for (int32 x = 0; x < 100; x++) {
            bool expected = (x >= 30 && y >= 40 && small.At(x - 30, y - 40))
                || (x >= 60 && y >= 5 && small.At(x - 60, y - 5));
            ASSERT_EQ(big.At(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(Covered(big), 2 * Covered(small));

    // Recording again starts the picture afresh.
    view.BeginPicture(&outer);
    view.EndPicture();
    EXPECT_EQ(Covered(RenderPictureMask(PictureDataOf(outer), B_ORIGIN, 100, 100)), 0);
    EXPECT_EQ(view.EndPicture(), nullptr);
}

TEST(PictureRecord, BitmapsOfOtherColourSpacesKeepTheirTransparency)
{
    // A palette bitmap: the transparent index, then two opaque colours; drawn twice the size.
    BBitmap palette(BRect(0, 0, 2, 0), B_CMAP8);
    ASSERT_EQ(palette.InitCheck(), B_OK);
    auto* bits = static_cast<uint8*>(palette.Bits());
    bits[0] = B_TRANSPARENT_MAGIC_CMAP8;
    bits[1] = 0;
    bits[2] = 63;
    // A 16-bit bitmap has no alpha: every pixel is painted.
    BBitmap rgb16(BRect(0, 0, 2, 0), B_RGB16);
    ASSERT_EQ(rgb16.InitCheck(), B_OK);

    BView view(BRect(0, 0, 5, 1), "", B_FOLLOW_NONE, 0);
    for (BBitmap* bitmap : {&palette, &rgb16}) {
        BPicture picture;
        view.BeginPicture(&picture);
        view.SetDrawingMode(B_OP_OVER);
        view.DrawBitmap(bitmap, BRect(0, 0, 5, 1));
        view.EndPicture();
        ShapeMask mask = RenderPictureMask(PictureDataOf(picture), B_ORIGIN, 6, 2);
        for (int32 x = 0; x < 6; x++) {
            bool expected = bitmap == &rgb16 || x >= 2;
            EXPECT_EQ(mask.At(x, 0), expected) << x;
            EXPECT_EQ(mask.At(x, 1), expected) << x;
        }
    }
}

// A bitmap that was only read (not blended first) is recorded with the pixels it reads from its
// file's decoded image: the picture still holds them once the bitmap is gone and the decoder has
// forgotten that image for newer ones.
TEST(PictureRecord, AnUnwrittenBitmapsPixelsStayWithThePicture)
{
    TempHome home;
    auto save = [&home](const std::string& name, QRgb colour, int size) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(colour);
        image.setPixel(0, 0, qRgba(0, 0, 0, 0));
        std::string path = home.Path() + "/" + name + ".png";
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    };
    const std::string path = save("icon", qRgba(10, 120, 230, 255), 40);
    BPicture picture;
    {
        std::unique_ptr<BBitmap> image(BTranslationUtils::GetBitmap(path.c_str()));
        ASSERT_NE(image, nullptr);
        BView view(BRect(0, 0, 39, 39), "", B_FOLLOW_NONE, 0);
        view.BeginPicture(&picture);
        view.DrawBitmapAsync(image.get(), BRect(0, 0, 39, 39));
        view.EndPicture();
    }
    // More than the decoder keeps, each of other pixels.
    for (int i = 0; i < 12; i++) {
        std::unique_ptr<BBitmap> other(BTranslationUtils::GetBitmap(
            save("other" + std::to_string(i), qRgba(200, i, 40, 255), 256).c_str()));
        ASSERT_NE(other, nullptr);
    }
    const BPrivate::ImagePixels& recorded = PictureDataOf(picture).ops.at(0).image;
    ASSERT_EQ(recorded.width, 40);
    EXPECT_EQ(recorded.At(0, 0), 0x00000000u);
    EXPECT_EQ(recorded.At(39, 39), 0xFF0A78E6u);
}

// Fonts and text: metrics from the host's font engine, and text painted inside its box on any thread.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <interface/DrawingOps.h>
#include <interface/Font.h>
#include <interface/Picture.h>
#include <server/FontEngine.h>
#include <server/Painter.h>
#include <support/TempHome.h>

using namespace BPrivate;

namespace {

// Text needs a font database, which comes with the GUI application; the painter needs no display.
void EnsureApplication()
{
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static rather than locals of this call.
    static int argc = 1;
    static char name[] = "font_text_test";
    static char* argv[] = {name, nullptr};
    // Later calls find the application already there and do nothing, so any test may call this
    // first.
    if (QCoreApplication::instance() == nullptr) {
        // Built before the application and, being static, destroyed only at process exit, after
        // TearDown has deleted the application.
        static TempHome home;
        // Qt chooses its platform plugin while the application is constructed, so the variable has
        // to be set before that.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The pointer is not kept: QCoreApplication::instance() finds the object again, and
        // ApplicationEnd deletes it through that.
        new QGuiApplication(argc, argv);
    }
}

// Ends the application made above once every test has run, and its font database with it.
class ApplicationEnd : public ::testing::Environment {
public:
    // If no test made an application, instance() is null and the delete does nothing.
    void TearDown() override { delete QCoreApplication::instance(); }
};
// Registered during static initialisation, before the tests run. GoogleTest owns the environment
// from then on, so it must not be deleted here.
const auto* const gApplicationEnd = ::testing::AddGlobalTestEnvironment(new ApplicationEnd);

// `where` is the left end of the baseline, not a corner of the text: glyphs rise above where.y and
// descenders hang below it.
DrawOp Text(const char* text, BPoint where, float size)
{
    DrawOp op;
    op.kind = OpKind::DrawString;
    op.text = text;
    op.from = where;
    op.font.SetSize(size);
    return op;
}

// Bounds are inclusive. The starting values are inverted, so the first painted pixel replaces all
// four; a box with nothing painted keeps count 0 and right -1.
struct Box {
    int32 left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int32 count = 0;
};

// Counts every pixel that is not opaque white, so it relies on the buffer having started out
// white.
Box PaintedBox(const FrameBuffer& buffer)
{
    Box box;
    for (int32 y = 0; y < buffer.Height(); y++)
        for (int32 x = 0; x < buffer.Width(); x++)
            if (buffer.At(x, y) != 0xFFFFFFFF) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
                box.count++;
            }
    return box;
}

}  // namespace

// Runs first, before any test below has made the application.
TEST(FontText, WithoutAFontDatabaseTextIsEmptyAndHarmless)
{
    if (QCoreApplication::instance() != nullptr)
        GTEST_SKIP() << "an application exists already in this process";
    EXPECT_EQ(be_plain_font->StringWidth("Settings"), 0);
    // Starts at ones so that a sum of 0 proves GetHeight wrote the fields.
    font_height height{1, 1, 1};
    be_plain_font->GetHeight(&height);
    EXPECT_EQ(height.ascent + height.descent + height.leading, 0);
    FrameBuffer buffer(50, 30);
    EXPECT_TRUE(
        Paint(buffer, Text("Add", BPoint(2, 20), 12), 0, 0, PixelRect{0, 0, 49, 29}).IsEmpty());
}

TEST(FontText, MetricsFollowTextSizeAndFace)
{
    EnsureApplication();
    font_height height;
    be_plain_font->GetHeight(&height);
    EXPECT_GT(height.ascent, 5);
    EXPECT_GT(height.descent, 1);
    EXPECT_LT(height.ascent + height.descent, 16);

    float add = be_plain_font->StringWidth("Add");
    float settings = be_plain_font->StringWidth("Settings");
    EXPECT_GT(add, 10);
    EXPECT_GT(settings, add);
    EXPECT_FLOAT_EQ(be_plain_font->StringWidth("Settings", 3), be_plain_font->StringWidth("Set"));
    EXPECT_FLOAT_EQ(be_plain_font->StringWidth("Add", 99), add);  // stops at the end of the text
    EXPECT_EQ(be_plain_font->StringWidth(nullptr), 0);
    EXPECT_EQ(be_plain_font->StringWidth("Add", 0), 0);

    BFont big(be_plain_font);
    big.SetSize(20);
    // Loose bounds around 20 divided by the plain font's size: 2.0 for a size of 10, about 1.67
    // for 12. Widths need not scale exactly.
    float ratio = big.StringWidth("Settings") / settings;
    EXPECT_GT(ratio, 1.6f);
    EXPECT_LT(ratio, 2.4f);
    EXPECT_GT(be_bold_font->StringWidth("Settings"), settings);
    EXPECT_NE(be_fixed_font->StringWidth("iiii"), be_plain_font->StringWidth("iiii"));
}

// Makes no application itself, so these checks on names, faces and sizes must hold with or without
// a font database.
TEST(FontText, FamilyStyleFaceAndSize)
{
    BFont font;
    EXPECT_EQ(font, *be_plain_font);
    font.SetFace(B_BOLD_FACE);
    font_family family;
    font_style style;
    font.GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(family, "DejaVu Sans");
    EXPECT_STREQ(style, "Bold");
    EXPECT_EQ(font, *be_bold_font);

    EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Serif", "Italic"), B_OK);
    EXPECT_EQ(font.Face(), B_ITALIC_FACE);
    // One character more than B_FONT_FAMILY_LENGTH, the shortest name that must be refused.
    std::string tooLong(B_FONT_FAMILY_LENGTH + 1, 'x');
    EXPECT_EQ(font.SetFamilyAndStyle(tooLong.c_str(), "Book"), B_BAD_VALUE);
    EXPECT_EQ(font.SetFamilyAndStyle(nullptr, "Book"), B_BAD_VALUE);
    font.GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(family, "DejaVu Serif");  // unchanged by the failures

    // A size below 1 is raised to 1.
    font.SetSize(0);
    EXPECT_EQ(font.Size(), 1);
    // The bold face is valid, but the refused family makes the whole call fail, so the italic face
    // stays.
    EXPECT_EQ(font.SetFamilyAndFace(tooLong.c_str(), B_BOLD_FACE), B_BAD_VALUE);
    EXPECT_EQ(font.Face(), B_ITALIC_FACE);
    // Unlike in SetFamilyAndStyle, a null family is accepted here and keeps the current one: only
    // the face changes, and the style name follows it from "Italic" to "Book".
    EXPECT_EQ(font.SetFamilyAndFace(nullptr, 0), B_OK);
    EXPECT_EQ(font.Face(), B_REGULAR_FACE);
    font.GetFamilyAndStyle(&family, &style);
    EXPECT_STREQ(family, "DejaVu Serif");
    EXPECT_STREQ(style, "Book");
}

TEST(FontText, TextPaintsInsideItsBoxOnAnyThread)
{
    EnsureApplication();
    const BPoint where(10, 30);
    DrawOp op = Text("Settings", where, 12);
    font_height height;
    op.font.GetHeight(&height);
    float width = op.font.StringWidth("Settings");

    FrameBuffer main(120, 50);
    Paint(main, op, 0, 0, PixelRect{0, 0, 119, 49});
    Box box = PaintedBox(main);
    EXPECT_GT(box.count, 40);
    EXPECT_GE(box.left, 9);
    // One pixel of slack on each side allows for smoothed edges that spill into the neighbouring
    // pixel.
    EXPECT_LE(box.right, int32(where.x + width) + 1);
    EXPECT_GE(box.top, int32(where.y - height.ascent) - 1);
    EXPECT_LE(box.bottom, int32(where.y + height.descent) + 1);
    EXPECT_GT(box.bottom, 30);  // the descender of "g"
    EXPECT_LT(box.right - box.left, int32(width) + 2);
    // Ink is a little narrower than the advance width, which includes the blank space beside the
    // first and last glyphs.
    EXPECT_GT(box.right - box.left, int32(width) - 6);

    // Letters without descenders sit on the baseline's row.
    FrameBuffer add(120, 50);
    Paint(add, Text("Add", where, 12), 0, 0, PixelRect{0, 0, 119, 49});
    EXPECT_EQ(PaintedBox(add).bottom, 30);

    // The same pixels from a thread that is not the GUI thread.
    FrameBuffer other(120, 50);
    // Joined at once, so the two paintings never overlap; this checks only the change of thread.
    // Concurrent use is left to ManyThreadsMeasureAndPaintAlike.
    std::thread([&] { Paint(other, op, 0, 0, PixelRect{0, 0, 119, 49}); }).join();
    EXPECT_TRUE(std::equal(main.Bits(), main.Bits() + 120 * 50, other.Bits()));

    // A shape made of text is its unsmoothed glyphs, inside the same box.
    BPicture picture;
    PictureDataOf(picture).ops.push_back(op);
    ShapeMask mask = RenderPictureMask(PictureDataOf(picture), B_ORIGIN, 120, 50);
    int32 covered = 0;
    for (int32 y = 0; y < 50; y++)
        for (int32 x = 0; x < 120; x++)
            if (mask.At(x, y)) {
                covered++;
                EXPECT_TRUE(x >= box.left - 1 && x <= box.right + 1 && y >= box.top - 1
                    && y <= box.bottom + 1);
            }
    EXPECT_GT(covered, 30);

    // Clipped text stays in its clip.
    FrameBuffer clipped(120, 50);
    Paint(clipped, op, 0, 0, PixelRect{0, 0, 30, 49});
    EXPECT_LE(PaintedBox(clipped).right, 30);
    // An empty box has right -1 and would pass the check above, so this makes sure that something
    // was painted.
    EXPECT_GT(PaintedBox(clipped).count, 5);
}

TEST(FontText, ManyThreadsMeasureAndPaintAlike)
{
    EnsureApplication();
    DrawOp op = Text("Settings", BPoint(4, 20), 12);
    FrameBuffer reference(80, 30);
    // Painted before the threads start and only read afterwards, so they can compare with it
    // without a lock.
    Paint(reference, op, 0, 0, PixelRect{0, 0, 79, 29});
    const float width = be_plain_font->StringWidth("Settings");

    std::atomic<int> alike{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; i++) {
                // Each round has its own buffer, so the threads share only what they read and the
                // font code under test.
                FrameBuffer buffer(80, 30);
                Paint(buffer, op, 0, 0, PixelRect{0, 0, 79, 29});
                bool same = std::equal(buffer.Bits(), buffer.Bits() + 80 * 30, reference.Bits());
                // Exact float comparison is intended: the same text and font must give the
                // identical width on every thread.
                if (same && be_plain_font->StringWidth("Settings") == width)
                    alike++;
            }
        });
    // The lambdas hold references to this test's locals, so every thread must end before the count
    // is read and the locals go away.
    for (std::thread& thread : threads)
        thread.join();
    // 6 threads of 25 rounds give 150; a single differing painting or width leaves the count
    // short.
    EXPECT_EQ(alike.load(), 6 * 25);
}

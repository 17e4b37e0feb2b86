// Painter, shape masks and image decoding at the sizes the dock uses (icons of 101 and 151 pixels).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <interface/Bitmap.h>
#include <interface/DrawingOps.h>
#include <interface/Picture.h>
#include <server/Painter.h>
#include <translation/TranslationUtils.h>

using namespace BPrivate;

namespace {

// A 128 x 128 icon: an opaque disc on a transparent background.
ImagePixels IconImage()
{
    auto storage = std::make_shared<std::vector<uint32>>(128 * 128);
    for (int32 y = 0; y < 128; y++)
        for (int32 x = 0; x < 128; x++) {
            int32 dx = x - 64, dy = y - 64;
            (*storage)[size_t(y) * 128 + size_t(x)] = dx * dx + dy * dy < 3600 ? 0xFF3070B0u : 0u;
        }
    ImagePixels image;
    image.width = image.height = 128;
    image.wordsPerRow = 128;
    image.pixels = storage->data();
    image.storage = storage;
    return image;
}

DrawOp BitmapOp(drawing_mode mode, int32 size)
{
    DrawOp op;
    op.kind = OpKind::DrawBitmap;
    op.mode = mode;
    op.image = IconImage();
    op.source = BRect(0, 0, 127, 127);
    op.rect = BRect(0, 0, size, size);
    return op;
}

void PaintScaledBitmap(benchmark::State& state)
{
    int32 size = int32(state.range(0));
    FrameBuffer buffer(size + 1, size + 1);
    DrawOp op = BitmapOp(B_OP_COPY, size);
    for (auto _ : state) {
        Paint(buffer, op, 0, 0, PixelRect{0, 0, size, size});
        benchmark::DoNotOptimize(buffer.Bits());
    }
    state.SetItemsProcessed(state.iterations() * (size + 1) * (size + 1));
}
BENCHMARK(PaintScaledBitmap)->Arg(100)->Arg(150);

void IconShapeMaskAndRectangles(benchmark::State& state)
{
    int32 size = int32(state.range(0));
    BPicture picture;
    PictureDataOf(picture).ops.push_back(BitmapOp(B_OP_OVER, size));
    size_t rects = 0;
    for (auto _ : state) {
        ShapeMask mask = RenderPictureMask(PictureDataOf(picture), B_ORIGIN, size + 1, size + 1);
        rects = MaskRectangles(mask).size();
        benchmark::DoNotOptimize(rects);
    }
    state.counters["rectangles"] = double(rects);
}
BENCHMARK(IconShapeMaskAndRectangles)->Arg(100)->Arg(150);

void BarShapeMask(benchmark::State& state)
{
    BPicture picture;
    for (float top : {119.0f, 89.0f, 59.0f}) {
        DrawOp op;
        op.kind = OpKind::FillRoundRect;
        op.mode = B_OP_OVER;
        op.rect = BRect(5, top, 60, top + 21);
        op.xRadius = op.yRadius = 6;
        PictureDataOf(picture).ops.push_back(op);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(MaskRectangles(RenderPictureMask(PictureDataOf(picture), B_ORIGIN,
            71, 151)));
}
BENCHMARK(BarShapeMask);

// A 128 x 128 32-bit BMP, written by hand so the benchmark needs no image writer.
std::string WriteBmp()
{
    char path[] = "/tmp/drawing-bench-XXXXXX";
    int fd = mkstemp(path);
    std::vector<uint8> file(54 + 128 * 128 * 4, 0);
    auto put32 = [&file](size_t at, uint32 value) {
        for (int i = 0; i < 4; i++)
            file[at + size_t(i)] = uint8(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 128);
    put32(22, 128);
    file[26] = 1;
    file[28] = 32;
    for (size_t i = 54; i < file.size(); i++)
        file[i] = uint8(i * 31);
    if (fd < 0 || write(fd, file.data(), file.size()) != ssize_t(file.size()))
        std::abort();
    close(fd);
    return path;
}

void DecodeImageFile(benchmark::State& state)
{
    std::string path = WriteBmp();
    for (auto _ : state) {
        std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(path.c_str()));
        if (bitmap == nullptr)
            state.SkipWithError("the image did not decode");
        benchmark::DoNotOptimize(bitmap.get());
    }
    unlink(path.c_str());
}
BENCHMARK(DecodeImageFile);

}  // namespace

BENCHMARK_MAIN();

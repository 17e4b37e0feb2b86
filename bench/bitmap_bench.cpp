// Speed of the bitmap toolkit's operations next to memcpy of a 32-bit image of the same pixel
// count and, where one exists, pixman's nearest equivalent; ends with a table of the ratios.
#include <bitmap/Experimental.h>
#include <bitmap/Reference.h>

#include <benchmark/benchmark.h>

#ifdef HAVE_PIXMAN
#include <pixman.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace BExperimental;

namespace {

enum class content {
    mixed_alpha,
    opaque
};

std::unique_ptr<BBitmap> image(int32 w, int32 h, color_space space,
    content c = content::mixed_alpha)
{
    auto b = std::make_unique<BBitmap>(BRect(0, 0, float(w - 1), float(h - 1)), space);
    std::mt19937 rng(42);
    uint8* p = static_cast<uint8*>(b->Bits());
    for (int32 i = 0; i < b->BitsLength(); i++)
        p[i] = uint8(rng());
    if (space == B_RGBA32) {
        // Icon-like alpha: mostly opaque or empty, a rim of partial coverage.
        for (int32 i = 3; i < b->BitsLength(); i += 4) {
            const uint32 r = rng() % 8;
            p[i] = c == content::opaque ? 255 : r < 5 ? 255 : r < 7 ? 0 : uint8(rng());
        }
    }
    return b;
}

int64 pixels(const benchmark::State& state)
{
    return state.range(0) * state.range(0);
}

void finish(benchmark::State& state, int64 count)
{
    state.SetItemsProcessed(int64(state.iterations()) * count);
}

void BM_memcpy(benchmark::State& state)
{
    const size_t n = size_t(pixels(state)) * 4;
    std::vector<uint8> a(n, 1), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
    finish(state, pixels(state));
}

void BM_copy(benchmark::State& state, drawing_mode mode, bool with_mask)
{
    const int32 n = int32(state.range(0));
    auto src = image(n, n, B_RGBA32), dst = image(n, n, B_RGBA32);
    std::vector<uint8> mask(size_t(n) * size_t(n));
    std::mt19937 rng(1);
    for (uint8& m : mask)
        m = uint8(rng() % 3 == 0 ? 0 : 255);
    const BRect all(0, 0, float(n - 1), float(n - 1));
    for (auto _ : state) {
        copy_bitmap(dst.get(), src.get(), all, B_ORIGIN, mode, with_mask ? mask.data() : nullptr);
        benchmark::ClobberMemory();
    }
    finish(state, pixels(state));
}

void BM_set(benchmark::State& state, color_space from, color_space to, bool dither, bool ref)
{
    const int32 n = int32(state.range(0));
    auto src = image(n, n, from), dst = image(n, n, to);
    for (auto _ : state) {
        if (ref)
            reference::set_bitmap(dst.get(), src.get(), dither);
        else
            set_bitmap(dst.get(), src.get(), dither);
        benchmark::ClobberMemory();
    }
    finish(state, pixels(state));
}

void BM_blend(benchmark::State& state, uint8 amount, content c)
{
    const int32 n = int32(state.range(0));
    auto b = image(n, n, B_RGBA32, c);
    const rgb_color colour = {40, 80, 120, 255};
    for (auto _ : state) {
        blend_bitmap_color(b.get(), amount == 0 ? B_TRANSPARENT_COLOR : colour, amount);
        benchmark::ClobberMemory();
    }
    finish(state, pixels(state));
}

void BM_stencil(benchmark::State& state)
{
    const int32 n = int32(state.range(0));
    auto b = image(n, n, B_RGBA32);
    for (auto _ : state) {
        uint8* s = make_stencil(b.get(), {10, 20, 30, 255}, 40);
        benchmark::DoNotOptimize(s);
        std::free(s);
    }
    finish(state, pixels(state));
}

void BM_mix(benchmark::State& state, color_space space)
{
    const int32 n = int32(state.range(0));
    auto a = image(n, n, space), b = image(n, n, space), d = image(n, n, space);
    for (auto _ : state) {
        mix_bitmaps(d.get(), a.get(), b.get(), 100);
        benchmark::ClobberMemory();
    }
    finish(state, pixels(state));
}

// Counted in source pixels: the box reads each once.
void BM_scale_half(benchmark::State& state, bool ref)
{
    const int32 n = int32(state.range(0));
    auto src = image(n, n, B_RGBA32), dst = image(n / 2, n / 2, B_RGBA32);
    for (auto _ : state) {
        if (ref)
            reference::scale_bitmap(dst.get(), src.get());
        else
            scale_bitmap(dst.get(), src.get());
        benchmark::ClobberMemory();
    }
    finish(state, pixels(state));
}

void BM_scale_general(benchmark::State& state)
{
    const int32 n = int32(state.range(0));
    auto src = image(n, n, B_RGBA32), dst = image(n / 3, n / 3, B_RGBA32);
    for (auto _ : state) {
        scale_bitmap(dst.get(), src.get());
        benchmark::ClobberMemory();
    }
    finish(state, pixels(state));
}

#ifdef HAVE_PIXMAN
struct pixman_pair {
    std::vector<uint32> a, b;
    pixman_image_t* src;
    pixman_image_t* dst;

    pixman_pair(int32 n, pixman_format_code_t from, pixman_format_code_t to)
        : a(size_t(n) * size_t(n), 0x80402010u), b(size_t(n) * size_t(n), 0xff102030u)
    {
        std::mt19937 rng(42);
        for (uint32& w : a)
            w = rng();
        const int sbpr = n * PIXMAN_FORMAT_BPP(from) / 8, dbpr = n * PIXMAN_FORMAT_BPP(to) / 8;
        src = pixman_image_create_bits(from, n, n, a.data(), (sbpr + 3) & ~3);
        dst = pixman_image_create_bits(to, n, n, b.data(), (dbpr + 3) & ~3);
    }
    ~pixman_pair()
    {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
};

void BM_pixman(benchmark::State& state, pixman_op_t op, pixman_format_code_t from,
    pixman_format_code_t to, int mask_kind)
{
    const int32 n = int32(state.range(0));
    pixman_pair p(n, from, to);
    pixman_image_t* mask = nullptr;
    std::vector<uint32> mask_bits(size_t(n) * size_t(n) / 4 + 1, 0xff00ff00u);
    if (mask_kind == 1)
        mask = pixman_image_create_bits(PIXMAN_a8, n, n, mask_bits.data(), n);
    if (mask_kind == 2) {
        const pixman_color_t c = {0x6464, 0x6464, 0x6464, 0x6464};
        mask = pixman_image_create_solid_fill(&c);
    }
    for (auto _ : state) {
        pixman_image_composite32(op, p.src, mask, p.dst, 0, 0, 0, 0, 0, 0, n, n);
        benchmark::ClobberMemory();
    }
    if (mask != nullptr)
        pixman_image_unref(mask);
    finish(state, pixels(state));
}

void BM_pixman_dither(benchmark::State& state)
{
    const int32 n = int32(state.range(0));
    pixman_pair p(n, PIXMAN_a8r8g8b8, PIXMAN_r5g6b5);
    pixman_image_set_dither(p.dst, PIXMAN_DITHER_FAST);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, p.src, nullptr, p.dst, 0, 0, 0, 0, 0, 0, n, n);
        benchmark::ClobberMemory();
    }
    finish(state, pixels(state));
}

// A solid colour over the image at a constant coverage: blend_bitmap_color's counterpart.
void BM_pixman_solid_over(benchmark::State& state)
{
    const int32 n = int32(state.range(0));
    pixman_pair p(n, PIXMAN_a8r8g8b8, PIXMAN_a8r8g8b8);
    const pixman_color_t colour = {0x2828, 0x5050, 0x7878, 0xffff}, cover = {0, 0, 0, 0x8080};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    pixman_image_t* mask = pixman_image_create_solid_fill(&cover);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, p.dst, 0, 0, 0, 0, 0, 0, n, n);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    pixman_image_unref(mask);
    finish(state, pixels(state));
}

// Halving with a bilinear filter samples each 2x2 block at its centre: the same box.
void BM_pixman_scale_half(benchmark::State& state)
{
    const int32 n = int32(state.range(0));
    pixman_pair p(n, PIXMAN_a8r8g8b8, PIXMAN_a8r8g8b8);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_int_to_fixed(2), pixman_int_to_fixed(2));
    pixman_image_set_transform(p.src, &t);
    pixman_image_set_filter(p.src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, p.src, nullptr, p.dst, 0, 0, 0, 0, 0, 0, n / 2,
            n / 2);
        benchmark::ClobberMemory();
    }
    finish(state, pixels(state));
}
#endif

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
}

// Prints, after the usual report, each benchmark's megapixels per second and its ratio to the
// memcpy of the same size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end())
                fRates.emplace_back(run.benchmark_name(), double(it->second) / 1e6);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::map<std::string, double> base;
        for (const auto& [name, rate] : fRates)
            if (name.rfind("memcpy/", 0) == 0)
                base[name.substr(name.find('/'))] = rate;
        std::printf("\n%-52s %12s %8s\n", "operation", "Mpx/s", "memcpy");
        for (const auto& [name, rate] : fRates) {
            const auto size = base.find(name.substr(name.rfind('/')));
            std::printf("%-52s %12.0f %8.2f\n", name.c_str(), rate,
                size != base.end() ? rate / size->second : 0.0);
        }
    }

private:
    std::vector<std::pair<std::string, double>> fRates;
};

}  // namespace

BENCHMARK(BM_memcpy)->Name("memcpy")->Apply(sizes);
BENCHMARK_CAPTURE(BM_copy, copy_same_space, B_OP_COPY, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_copy, copy_over_alpha, B_OP_OVER, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_copy, copy_blend_alpha, B_OP_ALPHA, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_copy, copy_over_mask, B_OP_OVER, true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, set_rgba32_rgb16, B_RGBA32, B_RGB16, false, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, set_rgb16_rgba32, B_RGB16, B_RGBA32, false, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, set_rgba32_rgb15, B_RGBA32, B_RGB15, false, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, set_rgb15_rgba32, B_RGB15, B_RGBA32, false, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, set_swap_rgba32_big, B_RGBA32, B_RGBA32_BIG, false, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, set_swap_rgb16_big, B_RGB16, B_RGB16_BIG, false, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, set_rgba32_cmap8, B_RGBA32, B_CMAP8, false, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, set_cmap8_rgba32, B_CMAP8, B_RGBA32, false, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, set_rgba32_big_rgb15_big, B_RGBA32_BIG, B_RGB15_BIG, false, false)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, set_dither_rgba32_rgb16, B_RGBA32, B_RGB16, true, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, reference_set_rgba32_rgb16, B_RGBA32, B_RGB16, false, true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_set, reference_set_dither_rgba32_rgb16, B_RGBA32, B_RGB16, true, true)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_blend, blend_amount0_opaque, 0, content::opaque)->Apply(sizes);
BENCHMARK_CAPTURE(BM_blend, blend_amount0_icon, 0, content::mixed_alpha)->Apply(sizes);
BENCHMARK_CAPTURE(BM_blend, blend_amount128, 128, content::mixed_alpha)->Apply(sizes);
BENCHMARK(BM_stencil)->Name("make_stencil")->Apply(sizes);
BENCHMARK_CAPTURE(BM_mix, mix_rgba32, B_RGBA32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_mix, mix_rgb16, B_RGB16)->Apply(sizes);
BENCHMARK_CAPTURE(BM_scale_half, scale_half_box, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_scale_half, reference_scale_half_box, true)->Apply(sizes);
BENCHMARK(BM_scale_general)->Name("scale_third_box")->Apply(sizes);
#ifdef HAVE_PIXMAN
BENCHMARK_CAPTURE(BM_pixman, pixman_src, PIXMAN_OP_SRC, PIXMAN_a8r8g8b8, PIXMAN_a8r8g8b8, 0)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_pixman, pixman_over, PIXMAN_OP_OVER, PIXMAN_a8r8g8b8, PIXMAN_a8r8g8b8, 0)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_pixman, pixman_over_mask, PIXMAN_OP_OVER, PIXMAN_a8r8g8b8, PIXMAN_a8r8g8b8, 1)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_pixman, pixman_src_8888_565, PIXMAN_OP_SRC, PIXMAN_a8r8g8b8, PIXMAN_r5g6b5, 0)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_pixman, pixman_src_565_8888, PIXMAN_OP_SRC, PIXMAN_r5g6b5, PIXMAN_a8r8g8b8, 0)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_pixman, pixman_src_8888_1555, PIXMAN_OP_SRC, PIXMAN_a8r8g8b8, PIXMAN_x1r5g5b5,
    0)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_pixman, pixman_src_1555_8888, PIXMAN_OP_SRC, PIXMAN_x1r5g5b5, PIXMAN_a8r8g8b8,
    0)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_pixman, pixman_src_swap, PIXMAN_OP_SRC, PIXMAN_a8r8g8b8, PIXMAN_b8g8r8a8, 0)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_pixman, pixman_over_const_mix, PIXMAN_OP_OVER, PIXMAN_a8r8g8b8,
    PIXMAN_a8r8g8b8, 2)
    ->Apply(sizes);
BENCHMARK(BM_pixman_dither)->Name("pixman_src_dither_8888_565")->Apply(sizes);
BENCHMARK(BM_pixman_solid_over)->Name("pixman_solid_over")->Apply(sizes);
BENCHMARK(BM_pixman_scale_half)->Name("pixman_scale_half_bilinear")->Apply(sizes);
#endif

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

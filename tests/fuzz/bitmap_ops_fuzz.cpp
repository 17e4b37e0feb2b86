// Fuzzes the toolkit's six operations, fast and reference paths, on bitmaps of random bounds,
// strides and colour spaces: no input that the operations accept may reach outside pixel data.
#include <bitmap/Experimental.h>
#include <bitmap/Geometry.h>
#include <bitmap/Reference.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr color_space kSpaces[] = {B_RGB32, B_RGBA32, B_RGB32_BIG, B_RGBA32_BIG, B_RGB16,
    B_RGB16_BIG, B_RGB15, B_RGBA15, B_RGB15_BIG, B_RGBA15_BIG, B_CMAP8, B_GRAY8, B_RGB24,
    B_RGB24_BIG, B_GRAY1, color_space(0x7777)};

// A coordinate: usually small and whole, sometimes fractional, negative, huge or not a number.
float coordinate(FuzzedDataProvider& in, float range)
{
    switch (in.ConsumeIntegralInRange(0, 15)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return in.ConsumeBool() ? 3e9f : -3e9f;
        case 2:
            return in.ConsumeFloatingPointInRange(-range, range);
        default:
            return float(in.ConsumeIntegralInRange(-4, int(range)));
    }
}

std::unique_ptr<BBitmap> bitmap(FuzzedDataProvider& in)
{
    const float left =
        float(in.ConsumeIntegralInRange(-3, 3)) + 0.25f * float(in.ConsumeIntegralInRange(0, 3));
    const float top = float(in.ConsumeIntegralInRange(-3, 3));
    // Bounds stay small enough that a stencil or intermediate bitmap for them can be allocated.
    const float right = left + in.ConsumeFloatingPointInRange(-2.0f, 70.0f);
    const float bottom = top + in.ConsumeFloatingPointInRange(-2.0f, 40.0f);
    const color_space space = kSpaces[in.ConsumeIntegralInRange<size_t>(0, std::size(kSpaces) - 1)];
    const int32 bpr = in.ConsumeBool() ? B_ANY_BYTES_PER_ROW : in.ConsumeIntegralInRange(0, 320);
    auto b = std::make_unique<BBitmap>(BRect(left, top, right, bottom), 0, space, bpr);
    if (b->InitCheck() == B_OK) {
        uint8* p = static_cast<uint8*>(b->Bits());
        for (int32 i = 0; i < b->BitsLength(); i++)
            p[i] = in.ConsumeIntegral<uint8>();
    }
    return b;
}

rgb_color colour(FuzzedDataProvider& in)
{
    return {in.ConsumeIntegral<uint8>(), in.ConsumeIntegral<uint8>(), in.ConsumeIntegral<uint8>(),
        in.ConsumeIntegral<uint8>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool reference = in.ConsumeBool();
    auto a = bitmap(in);
    auto b = bitmap(in);
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: {
            const rgb_color c = colour(in);
            const uint8 amount = in.ConsumeIntegral<uint8>();
            reference ? BExperimental::reference::blend_bitmap_color(a.get(), c, amount)
                      : BExperimental::blend_bitmap_color(a.get(), c, amount);
            break;
        }
        case 1: {
            const rgb_color key = colour(in);
            const uint8 tolerance = in.ConsumeIntegral<uint8>();
            uint8* s = reference ? BExperimental::reference::make_stencil(a.get(), key, tolerance)
                                 : BExperimental::make_stencil(a.get(), key, tolerance);
            if (s != nullptr) {
                // Every byte of the stencil is written: reading them all must be defined.
                const size_t n = size_t(BExperimental::geometry::truncated_width(a->Bounds()))
                    * size_t(BExperimental::geometry::truncated_height(a->Bounds()));
                volatile uint32 sum = 0;
                for (size_t i = 0; i < n; i++)
                    sum = sum + s[i];
            }
            std::free(s);
            break;
        }
        case 2: {
            // Equal lengths are what the mix needs; a copy of one operand gets them.
            auto c = in.ConsumeBool() ? std::make_unique<BBitmap>(a.get()) : bitmap(in);
            const uint8 amount = in.ConsumeIntegral<uint8>();
            reference ? BExperimental::reference::mix_bitmaps(c.get(), a.get(), b.get(), amount)
                      : BExperimental::mix_bitmaps(c.get(), a.get(), b.get(), amount);
            reference ? BExperimental::reference::mix_bitmaps(b.get(), a.get(), c.get(), amount)
                      : BExperimental::mix_bitmaps(b.get(), a.get(), c.get(), amount);
            break;
        }
        case 3:
            reference ? BExperimental::reference::scale_bitmap(b.get(), a.get())
                      : BExperimental::scale_bitmap(b.get(), a.get());
            break;
        case 4: {
            const BRect r(coordinate(in, 80), coordinate(in, 50), coordinate(in, 80),
                coordinate(in, 50));
            const BPoint p(coordinate(in, 80), coordinate(in, 50));
            const drawing_mode mode = drawing_mode(in.ConsumeIntegralInRange(0, 12));
            // The caller's side of the contract: a mask covers every source pixel, and the
            // source rectangle stays inside the source on the right and at the bottom.
            std::vector<uint8> mask(size_t(BExperimental::geometry::truncated_width(a->Bounds()))
                    * size_t(BExperimental::geometry::truncated_height(a->Bounds()))
                + 1);
            for (uint8& m : mask)
                m = in.ConsumeIntegral<uint8>();
            const uint8* m = in.ConsumeBool() ? mask.data() : nullptr;
            reference ? BExperimental::reference::copy_bitmap(b.get(), a.get(), r, p, mode, m)
                      : BExperimental::copy_bitmap(b.get(), a.get(), r, p, mode, m);
            break;
        }
        case 5: {
            const bool dither = in.ConsumeBool();
            reference ? BExperimental::reference::set_bitmap(b.get(), a.get(), dither)
                      : BExperimental::set_bitmap(b.get(), a.get(), dither);
            break;
        }
    }
    return 0;
}

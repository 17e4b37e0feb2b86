// Filtered scalings kept by content: a small cache shared by every window's thread, bounded in
// bytes and emptied least recently used first.
#include <server/ScaledImages.h>

#include <algorithm>
#include <mutex>

#include <interface/DrawingOps.h>

namespace BPrivate {

namespace {

// Enough for a row of a few dozen distinct icons at their rest and zoomed sizes.
constexpr size_t kKeptBytes = 4 << 20;

struct Kept {
    ScaleKey key;
    ScaledPixels pixels;
    uint64 lastUse;
};

struct Cache {
    std::mutex lock;
    std::vector<Kept> entries;
    size_t bytes = 0;
    uint64 clock = 0;
};

Cache& TheCache()
{
    static Cache* cache = new Cache;  // never destroyed: window threads may draw during exit
    return *cache;
}

size_t BytesOf(const ScaledPixels& pixels)
{
    return pixels->size() * sizeof(uint32);
}

constexpr uint64 kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64 kPrime2 = 0xC2B2AE3D27D4EB4Full;

uint64 RotateLeft(uint64 v, int bits)
{
    return (v << bits) | (v >> (64 - bits));
}

uint64 Round(uint64 lane, uint32 word)
{
    return RotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

}  // namespace

// Four independent lanes so that the multiplications overlap; a final mix spreads every bit.
uint64 HashOfPixels(const ImagePixels& image, int32 left, int32 top, int32 width, int32 height)
{
    uint64 lanes[4] = {kPrime1, kPrime2, ~kPrime1, ~kPrime2};
    for (int32 y = top; y < top + height; y++) {
        const uint32* row = image.pixels + size_t(y) * size_t(image.wordsPerRow) + size_t(left);
        int32 x = 0;
        for (; x + 4 <= width; x += 4)
            for (int k = 0; k < 4; k++)
                lanes[k] = Round(lanes[k], row[x + k]);
        for (; x < width; x++)
            lanes[0] = Round(lanes[0], row[x]);
    }
    uint64 h = RotateLeft(lanes[0], 1) + RotateLeft(lanes[1], 7) + RotateLeft(lanes[2], 12)
        + RotateLeft(lanes[3], 18);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

ScaledPixels FindScaled(const ScaleKey& key)
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    for (Kept& kept : cache.entries) {
        if (kept.key == key) {
            kept.lastUse = ++cache.clock;
            return kept.pixels;
        }
    }
    return nullptr;
}

void KeepScaled(const ScaleKey& key, ScaledPixels pixels)
{
    if (pixels == nullptr || BytesOf(pixels) > kKeptBytes)
        return;
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    for (const Kept& kept : cache.entries)
        if (kept.key == key)
            return;  // another thread scaled the same meanwhile
    cache.bytes += BytesOf(pixels);
    cache.entries.push_back({key, std::move(pixels), ++cache.clock});
    while (cache.bytes > kKeptBytes) {
        auto oldest = std::min_element(cache.entries.begin(), cache.entries.end(),
            [](const Kept& a, const Kept& b) { return a.lastUse < b.lastUse; });
        cache.bytes -= BytesOf(oldest->pixels);
        cache.entries.erase(oldest);
    }
}

}  // namespace BPrivate

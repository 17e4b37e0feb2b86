// Flattening and unflattening a message shaped like the dock's settings file, at several sizes.
#include <benchmark/benchmark.h>

#include <string>

#include <app/Message.h>
#include <support/DataIO.h>

namespace {

// The settings file's fields, with `icons` shortcuts.
BMessage Settings(int icons)
{
    // Six fixed fields plus two strings per icon: 0 icons give 6 fields, 10 give 26.
    BMessage message;
    message.AddInt32("icon_size", 100);
    message.AddInt32("exp_icon_size", 150);
    message.AddBool("front_window", true);
    message.AddString("derniers_raccourcis", "/boot/home");
    message.AddString("derniers_icones", "/boot/home/images");
    message.AddInt32("icon_number", icons);
    for (int i = 0; i < icons; i++) {
        std::string index = std::to_string(i);
        message.AddString(("shortcut_" + index).c_str(),
            ("/usr/share/applications/app" + index + ".desktop").c_str());
        message.AddString(("icon_" + index).c_str(),
            ("/boot/home/images/icon" + index + ".png").c_str());
    }
    return message;
}

void BM_Flatten(benchmark::State& state)
{
    BMessage message = Settings(int(state.range(0)));
    // Sized once before the timed loop; the message does not change, so every iteration can
    // overwrite the same buffer.
    std::string buffer(size_t(message.FlattenedSize()), '\0');
    for (auto _ : state) {
        message.Flatten(buffer.data(), ssize_t(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_Flatten)->Arg(0)->Arg(10)->Arg(100)->Arg(1000);

void BM_FlattenToStream(benchmark::State& state)
{
    BMessage message = Settings(int(state.range(0)));
    for (auto _ : state) {
        // A new stream each time, so the cost of growing its memory is part of the measurement,
        // unlike in BM_Flatten, which writes into a buffer already allocated.
        BMallocIO stream;
        message.Flatten(&stream);
        benchmark::DoNotOptimize(stream.Buffer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(message.FlattenedSize()));
}
BENCHMARK(BM_FlattenToStream)->Arg(10)->Arg(1000);

void BM_Unflatten(benchmark::State& state)
{
    BMessage original = Settings(int(state.range(0)));
    std::string bytes(size_t(original.FlattenedSize()), '\0');
    // The bytes are made once, outside the timing; the loop only reads them.
    original.Flatten(bytes.data(), ssize_t(bytes.size()));
    for (auto _ : state) {
        // Reading advances the stream's position, so each iteration needs a new one that starts at
        // the first byte. The message is new too, so its construction and destruction are timed as
        // well.
        BMemoryIO stream(bytes.data(), bytes.size());
        BMessage message;
        if (message.Unflatten(&stream) != B_OK)
            state.SkipWithError("unflatten failed");
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Unflatten)->Arg(0)->Arg(10)->Arg(100)->Arg(1000);

// Reading the settings back the way the loader does: every field by name.
void BM_FindEveryShortcut(benchmark::State& state)
{
    const int icons = int(state.range(0));
    BMessage message = Settings(icons);
    // The names are built before the loop so that string formatting stays out of the lookup time.
    std::vector<std::string> names;
    for (int i = 0; i < icons; i++)
        names.push_back("icon_" + std::to_string(i));
    for (auto _ : state) {
        for (const std::string& name : names) {
            const char* value;
            // The pointer refers to the string held by the message, which outlives the loop;
            // nothing is freed here.
            message.FindString(name.c_str(), &value);
            benchmark::DoNotOptimize(value);
        }
    }
    // Only the "icon_" strings are looked up, one per icon, so with 100 icons each iteration
    // counts as 100 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * icons);
}
BENCHMARK(BM_FindEveryShortcut)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();

// How long the hover zoom takes as the X server sees it: from the pointer entering an icon (a
// 151x151 PNG with a transparent surround) until the grown, reshaped window is on the server, and
// from the pointer leaving until it is back at rest and reshaped. The real dock runs as a child
// process; this process moves the pointer through XTest and polls geometry and shape.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/IconsScreen.h>
#include <support/TempHome.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The middle icon of three at 100 and 150, at rest and zoomed.
const BRect kRest(461, 632, 561, 732);
const BRect kZoomed(436, 607, 586, 757);
constexpr int kInsideX = 511, kInsideY = 682; // the middle of the image's opaque disc
constexpr int kAwayX = 900, kAwayY = 100;

// One dock for every benchmark: its server, home, process, and the icon's two settled states.
struct Dock {
    TempHome home;
    XServer server;
    std::unique_ptr<DockProcess> process;
    std::unique_ptr<XClient> x;
    xcb_window_t icon = 0;
    XBox restBox, zoomedBox;
    std::vector<XBox> restShape, zoomedShape;
};

Dock* gDock = nullptr;

bool Settled(const Dock& dock, const XBox& box, const std::vector<XBox>& shape)
{
    return dock.x->Geometry(dock.icon) == box && dock.x->ShapeRectangles(dock.icon) == shape;
}

// Starts the dock and learns what the icon looks like on the server once each move has settled
// (the shape is rebuilt more than once per move; the last one counts).
bool Start(Dock& dock)
{
    const std::string folder = dock.home.Path();
    const std::string image = dockfiles::MakeImage(folder + "/icon151.png", 151, 151);
    const std::string side = dockfiles::MakeImage(folder + "/side.png", 64, 64);
    dockfiles::WriteSettings(
        dockfiles::Settings(100, 150, true, {{"/bin", side}, {"/bin", image}, {"/bin", side}}));
    dock.x = std::make_unique<XClient>();
    dock.x->MovePointer(kAwayX, kAwayY);
    dock.process = std::make_unique<DockProcess>(dock.server.Display());
    dock.restBox = icons::ContentBox(kRest);
    dock.zoomedBox = icons::FloatingBox(kZoomed);
    dock.icon = icons::WaitForWindowAt(*dock.x, dock.restBox);
    if (dock.icon == 0)
        return false;
    auto settle = [&](std::vector<XBox>* shape, const XBox& box) {
        // Settled: the geometry arrived and the shape has not changed for a quarter second.
        auto since = std::chrono::steady_clock::now();
        return WaitFor([&] {
            const auto now = std::chrono::steady_clock::now();
            const std::vector<XBox> rects = dock.x->ShapeRectangles(dock.icon);
            if (dock.x->Geometry(dock.icon) != box || rects != *shape) {
                *shape = rects;
                since = now;
            }
            return now - since > std::chrono::milliseconds(250);
        });
    };
    if (!settle(&dock.restShape, dock.restBox))
        return false;
    dock.x->MovePointer(kInsideX, kInsideY);
    dock.x->MovePointer(kInsideX + 1, kInsideY + 1);
    if (!settle(&dock.zoomedShape, dock.zoomedBox))
        return false;
    dock.x->MovePointer(kAwayX, kAwayY);
    return WaitFor([&] { return Settled(dock, dock.restBox, dock.restShape); });
}

double Percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
    return samples[index];
}

// Moves the pointer (from the state `from`) and times the road to the state `to`.
void Measure(benchmark::State& state, bool grow)
{
    Dock& dock = *gDock;
    XClient& x = *dock.x;
    const XBox& fromBox = grow ? dock.restBox : dock.zoomedBox;
    const std::vector<XBox>& fromShape = grow ? dock.restShape : dock.zoomedShape;
    const XBox& toBox = grow ? dock.zoomedBox : dock.restBox;
    const std::vector<XBox>& toShape = grow ? dock.zoomedShape : dock.restShape;
    std::vector<double> samples;
    int missed = 0; // pointer moves after which the icon did not change
    for (auto _ : state) {
        // Into the starting state, untimed; a move the dock missed is made again.
        bool ready = false;
        for (int attempt = 0; attempt < 3 && !ready; attempt++) {
            if (grow) {
                x.MovePointer(kAwayX, kAwayY);
            } else {
                x.MovePointer(kAwayX, kAwayY);
                x.MovePointer(kInsideX, kInsideY);
                x.MovePointer(kInsideX + 1, kInsideY + 1);
                x.MovePointer(kInsideX + 2, kInsideY + 2);
            }
            ready = WaitFor([&] { return Settled(dock, fromBox, fromShape); },
                                        std::chrono::seconds(2));
            missed += ready ? 0 : 1;
        }
        if (!ready) {
            state.SkipWithError("the icon did not reach its starting state");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        if (grow) {
            x.MovePointer(kInsideX, kInsideY);
            x.MovePointer(kInsideX + 1, kInsideY + 1);
        } else {
            x.MovePointer(kAwayX, kAwayY);
        }
        x.Flush();
        while (!Settled(dock, toBox, toShape)) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
                // Say where things stood: a pointer moved back or a window that never changed.
                xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
                    x.Connection(), xcb_query_pointer(x.Connection(), x.Root()), nullptr);
                const XBox now = x.Geometry(dock.icon);
                fprintf(stderr, "after %zu samples: pointer at %d,%d, icon at %d,%d %dx%d\n",
                        samples.size(), pointer != nullptr ? pointer->root_x : -1,
                        pointer != nullptr ? pointer->root_y : -1, now.x, now.y, now.width,
                        now.height);
                free(pointer);
                state.SkipWithError("the icon did not reach its final state");
                return;
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = Percentile(samples, 0.5);
    state.counters["p99_ms"] = Percentile(samples, 0.99);
    // Shrinks that waited for the pulse: the window never saw the pointer move inside it, so it
    // was never active and its deactivation could not shrink it.
    state.counters["over_100ms"] =
        double(std::count_if(samples.begin(), samples.end(), [](double ms) { return ms > 100; }));
    state.counters["missed_moves"] = missed;
}

void BM_GrowUnderThePointer(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_GrowUnderThePointer)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ShrinkAfterThePointerLeft(benchmark::State& state) { Measure(state, false); }
BENCHMARK(BM_ShrinkAfterThePointerLeft)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Dock dock;
    if (!Start(dock)) {
        fprintf(stderr, "icon_zoom_bench: the dock's icon did not settle\n");
        return 1;
    }
    gDock = &dock;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

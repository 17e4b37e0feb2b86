// How long the hover zoom takes as the X server sees it: from the pointer entering an icon (a
// 151x151 PNG with a transparent surround) until the grown, reshaped window is on the server, and
// from the pointer leaving until it is back at rest and reshaped; and a sweep along the row of five
// icons as a hand moves, with the delay from the pointer leaving each icon to the icon back at rest
// and the icons it rested on that never grew. The real dock runs as a child process; this process
// moves the pointer through XTest and polls geometry and shape.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/IconsScreen.h>
#include <support/TempHome.h>
#include <support/WaitFor.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kIcons = 5;
constexpr int kAwayX = 900, kAwayY = 100;

// One dock for every benchmark: its server, home, process, and every icon's two settled states as
// the server showed them, learned at the start (the layout is the dock's business).
struct Dock {
    TempHome home;
    XServer server;
    std::unique_ptr<DockProcess> process;
    std::unique_ptr<XClient> x;
    // Every icon of the row, left to right: its window, its boxes and shapes.
    std::vector<xcb_window_t> row;
    std::vector<XBox> rowRest, rowZoomed;
    std::vector<std::vector<XBox>> rowRestShape, rowZoomedShape;
    // The middle icon, the one timed on its own, and a point in the middle of its opaque disc.
    xcb_window_t icon = 0;
    XBox restBox, zoomedBox;
    std::vector<XBox> restShape, zoomedShape;
    int insideX = 0, insideY = 0;
};

Dock* gDock = nullptr;

bool Settled(const Dock& dock, const XBox& box, const std::vector<XBox>& shape)
{
    return dock.x->Geometry(dock.icon) == box && dock.x->ShapeRectangles(dock.icon) == shape;
}

// Waits until none of `windows` has changed its geometry or shape for a quarter second (the shape
// is rebuilt more than once per change; the last one counts) and `done` holds for the boxes then;
// the boxes and shapes in `boxes` and `shapes`.
bool Settle(XClient& x, const std::vector<xcb_window_t>& windows,
    const std::function<bool(const std::vector<XBox>&)>& done, std::vector<XBox>* boxes,
    std::vector<std::vector<XBox>>* shapes)
{
    auto since = std::chrono::steady_clock::now();
    return WaitFor([&] {
        const auto now = std::chrono::steady_clock::now();
        std::vector<XBox> b;
        std::vector<std::vector<XBox>> s;
        for (xcb_window_t window : windows) {
            b.push_back(x.Geometry(window));
            s.push_back(x.ShapeRectangles(window));
        }
        if (b != *boxes || s != *shapes) {
            *boxes = b;
            *shapes = s;
            since = now;
        }
        return now - since > std::chrono::milliseconds(250) && done(*boxes);
    });
}

// Starts the dock and learns, from the server, where each icon rests and where it stands grown
// once the pointer rests on it; what went wrong, or "".
std::string Start(Dock& dock)
{
    const std::string folder = dock.home.Path();
    const std::string image = dockfiles::MakeImage(folder + "/icon151.png", 151, 151);
    const std::string side = dockfiles::MakeImage(folder + "/side.png", 64, 64);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"/bin", side}, {"/bin", side}, {"/bin", image}, {"/bin", side}, {"/bin", side}}));
    XClient& x = *(dock.x = std::make_unique<XClient>());
    x.MovePointer(kAwayX, kAwayY);
    dock.process = std::make_unique<DockProcess>(dock.server.Display());
    if (!WaitFor([&] {
            dock.row.clear();
            for (xcb_window_t window : x.FindWindows("Vuvez"))
                if (x.IsViewable(window) && x.Geometry(window).x != 0)
                    dock.row.push_back(window);
            return dock.row.size() == size_t(kIcons);
        }))
        return "the row of icons did not show";
    // The row at rest (the icons are the dock's windows other than the bar at the left edge), left
    // to right.
    if (!Settle(
            x, dock.row, [](const std::vector<XBox>&) { return true; }, &dock.rowRest,
            &dock.rowRestShape))
        return "the row did not settle";
    std::vector<size_t> order(kIcons);
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::sort(order.begin(), order.end(),
        [&](size_t a, size_t b) { return dock.rowRest[a].x < dock.rowRest[b].x; });
    auto sorted = [&](auto items) {
        auto out = items;
        for (size_t i = 0; i < order.size(); i++)
            out[i] = items[order[i]];
        return out;
    };
    dock.row = sorted(dock.row);
    dock.rowRest = sorted(dock.rowRest);
    dock.rowRestShape = sorted(dock.rowRestShape);
    // Each icon grown under a pointer resting in its middle, then back at rest.
    for (size_t i = 0; i < dock.row.size(); i++) {
        const XBox& rest = dock.rowRest[i];
        const int cx = rest.x + rest.width / 2, cy = rest.y + rest.height / 2;
        x.MovePointer(cx, cy);
        x.MovePointer(cx + 1, cy + 1);
        std::vector<XBox> box;
        std::vector<std::vector<XBox>> shape;
        if (!Settle(
                x, {dock.row[i]}, [&](const std::vector<XBox>& b) { return b.front() != rest; },
                &box, &shape))
            return "icon " + std::to_string(i) + " did not grow under the pointer";
        dock.rowZoomed.push_back(box.front());
        dock.rowZoomedShape.push_back(shape.front());
        x.MovePointer(kAwayX, kAwayY);
        if (!Settle(
                x, {dock.row[i]}, [&](const std::vector<XBox>& b) { return b.front() == rest; },
                &box, &shape)
            || shape.front() != dock.rowRestShape[i])
            return "icon " + std::to_string(i) + " did not come back to rest";
    }
    const size_t middle = kIcons / 2;
    dock.icon = dock.row[middle];
    dock.restBox = dock.rowRest[middle];
    dock.zoomedBox = dock.rowZoomed[middle];
    dock.restShape = dock.rowRestShape[middle];
    dock.zoomedShape = dock.rowZoomedShape[middle];
    dock.insideX = dock.restBox.x + dock.restBox.width / 2;
    dock.insideY = dock.restBox.y + dock.restBox.height / 2;
    return "";
}

double Percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
    return samples[index];
}

// Says where things stood when the icon did not get where it should: a pointer moved back or a
// window that never changed.
void Report(Dock& dock, size_t samples, const std::vector<XBox>& wantedShape)
{
    XClient& x = *dock.x;
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(x.Connection(),
        xcb_query_pointer(x.Connection(), x.Root()), nullptr);
    const XBox now = x.Geometry(dock.icon);
    fprintf(stderr, "after %zu samples: pointer at %d,%d, icon at %d,%d %dx%d, %s shape\n", samples,
        pointer != nullptr ? pointer->root_x : -1, pointer != nullptr ? pointer->root_y : -1, now.x,
        now.y, now.width, now.height,
        x.ShapeRectangles(dock.icon) == wantedShape ? "the wanted" : "another");
    free(pointer);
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
    int missed = 0;  // pointer moves after which the icon did not change
    for (auto _ : state) {
        // Into the starting state, untimed; a move the dock missed is made again.
        bool ready = false;
        for (int attempt = 0; attempt < 3 && !ready; attempt++) {
            if (grow) {
                x.MovePointer(kAwayX, kAwayY);
            } else {
                x.MovePointer(kAwayX, kAwayY);
                x.MovePointer(dock.insideX, dock.insideY);
                x.MovePointer(dock.insideX + 1, dock.insideY + 1);
                x.MovePointer(dock.insideX + 2, dock.insideY + 2);
            }
            ready =
                WaitFor([&] { return Settled(dock, fromBox, fromShape); }, std::chrono::seconds(2));
            missed += ready ? 0 : 1;
        }
        if (!ready) {
            Report(dock, samples.size(), fromShape);
            state.SkipWithError("the icon did not reach its starting state");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        if (grow) {
            x.MovePointer(dock.insideX, dock.insideY);
            x.MovePointer(dock.insideX + 1, dock.insideY + 1);
        } else {
            x.MovePointer(kAwayX, kAwayY);
        }
        x.Flush();
        while (!Settled(dock, toBox, toShape)) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
                Report(dock, samples.size(), toShape);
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

void BM_GrowUnderThePointer(benchmark::State& state)
{
    Measure(state, true);
}
BENCHMARK(BM_GrowUnderThePointer)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ShrinkAfterThePointerLeft(benchmark::State& state)
{
    Measure(state, false);
}
BENCHMARK(BM_ShrinkAfterThePointerLeft)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// The sweep: the pointer crosses the row along its middle in 4-pixel steps at `speed` pixels a
// second, one way and back again on alternate passes. Between steps this process asks X which
// top-level window holds the pointer and where every icon is, in one round trip. For each icon the
// pointer left (as X has it) the sample is the time until the icon was last seen coming back to
// rest before the pointer came onto it again; each stay of 120 ms or more on an icon that never
// grew in it is a missed crossing.
void BM_SweepAlongTheRow(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Dock& dock = *gDock;
    XClient& x = *dock.x;
    xcb_connection_t* c = x.Connection();
    const double speed = double(state.range(0));
    const auto step =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(4 / speed));
    const int y = dock.insideY, left = dock.rowRest.front().x - 30,
              right = dock.rowRest.back().x + dock.rowRest.back().width + 30;

    // The X windows that stand for an icon: its own, and the input-only one under it, if any.
    auto iconOf = [&](xcb_window_t window) {
        for (int i = 0; i < kIcons; i++)
            if (window == dock.row[size_t(i)])
                return i;
        return -1;
    };
    std::vector<xcb_window_t> underlays(kIcons, 0);
    {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(c, xcb_query_tree(c, x.Root()), nullptr);
        for (int k = 0; tree != nullptr && k < xcb_query_tree_children_length(tree); k++) {
            const xcb_window_t child = xcb_query_tree_children(tree)[k];
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, child), nullptr);
            const bool inputOnly = a != nullptr && a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
            free(a);
            for (int i = 0; inputOnly && i < kIcons; i++)
                if (x.Geometry(child) == dock.rowRest[size_t(i)])
                    underlays[size_t(i)] = child;
        }
        free(tree);
    }

    struct Track {
        bool on = false;          // the pointer is on it, as X has it
        Clock::time_point since;  // when the pointer came onto it, or left it
        bool grew = false;        // seen zoomed during this stay
        bool left = false;        // the pointer has left it and a sample is open
        bool atRest = true;
        Clock::time_point backAt;  // when it was last seen coming back to rest
    };
    std::vector<double> delays;
    int missed = 0, longStays = 0;
    std::vector<Track> tracks(kIcons);
    // An icon not at rest when its sample closes has stood grown all that time.
    auto closeSample = [&](Track& t, Clock::time_point now) {
        if (!t.left)
            return;
        const Clock::time_point end = t.atRest ? std::max(t.backAt, t.since) : now;
        delays.push_back(std::chrono::duration<double, std::milli>(end - t.since).count());
        t.left = false;
    };
    // One look at the server: the pointer's window and every icon's box.
    auto poll = [&] {
        const xcb_query_pointer_cookie_t pointer = xcb_query_pointer(c, x.Root());
        std::vector<xcb_get_geometry_cookie_t> boxes;
        for (xcb_window_t window : dock.row)
            boxes.push_back(xcb_get_geometry(c, window));
        xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, pointer, nullptr);
        const auto now = Clock::now();
        int under = p != nullptr ? iconOf(p->child) : -1;
        for (int i = 0; p != nullptr && under < 0 && i < kIcons; i++)
            if (underlays[size_t(i)] != 0 && p->child == underlays[size_t(i)])
                under = i;
        free(p);
        for (int i = 0; i < kIcons; i++) {
            Track& t = tracks[size_t(i)];
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, boxes[size_t(i)], nullptr);
            const XBox box = g != nullptr ? XBox{g->x, g->y, g->width, g->height} : XBox{};
            free(g);
            const bool atRest = box == dock.rowRest[size_t(i)];
            if (!t.atRest && atRest)
                t.backAt = now;
            t.atRest = atRest;
            if (t.on)
                t.grew = t.grew || box == dock.rowZoomed[size_t(i)];
            if (under == i && !t.on) {
                closeSample(t, now);
                t = Track{true, now, box == dock.rowZoomed[size_t(i)], false, atRest, {}};
            } else if (under != i && t.on) {
                if (now - t.since >= std::chrono::milliseconds(120)) {
                    longStays++;
                    missed += t.grew ? 0 : 1;
                }
                t.on = false;
                t.left = true;
                t.since = now;
                t.backAt = atRest ? now : Clock::time_point{};
            }
        }
    };

    int pass = 0;
    for (auto _ : state) {
        x.MovePointer(pass % 2 == 0 ? left : right, y);
        x.Flush();
        const auto start = Clock::now();
        auto next = start;
        for (int k = 0; k * 4 <= right - left; k++) {
            x.MovePointer(pass % 2 == 0 ? left + 4 * k : right - 4 * k, y);
            x.Flush();
            next += step;
            do
                poll();
            while (Clock::now() < next);
        }
        // Away from the row; the last icons get their chance to come back to rest.
        x.MovePointer(kAwayX, kAwayY);
        x.Flush();
        WaitFor(
            [&] {
                poll();
                return std::all_of(tracks.begin(), tracks.end(),
                    [](const Track& t) { return !t.on && t.atRest; });
            },
            std::chrono::seconds(2));
        for (Track& t : tracks)
            closeSample(t, Clock::now());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        pass++;
    }
    state.counters["samples"] = double(delays.size());
    state.counters["median_ms"] = Percentile(delays, 0.5);
    state.counters["p99_ms"] = Percentile(delays, 0.99);
    state.counters["max_ms"] = Percentile(delays, 1.0);
    state.counters["over_100ms"] =
        double(std::count_if(delays.begin(), delays.end(), [](double ms) { return ms > 100; }));
    state.counters["stays_120ms"] = longStays;
    state.counters["missed_crossings"] = missed;
}
BENCHMARK(BM_SweepAlongTheRow)
    ->Arg(300)
    ->Arg(1200)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Dock dock;
    if (const std::string fault = Start(dock); !fault.empty()) {
        fprintf(stderr, "icon_zoom_bench: %s\n", fault.c_str());
        return 1;
    }
    gDock = &dock;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

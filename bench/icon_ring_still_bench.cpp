// Whether a ring-shaped icon (the icon theme's optical disc, a ring with a hole) holds still under
// a still pointer: the pointer rests for four pulses (two seconds) on each point of a grid over the
// icon's resting frame, starting from rest, and over its grown frame (tab included), starting
// grown, and every change of the icon's size on the X server is counted. From rest the icon should
// grow once; from grown it should not change where the grown window takes the pointer, and shrink
// once where it does not (beside the tab). The real dock runs as a child process.
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/IconsScreen.h>
#include <support/TempHome.h>
#include <support/WaitFor.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kRing = "/usr/share/icons/Adwaita/48x48/devices/media-optical.png";
constexpr int kAwayX = 900, kAwayY = 100;
constexpr int kHeldPulses = 4;

struct Dock {
    TempHome home;
    XServer server;
    std::unique_ptr<DockProcess> process;
    std::unique_ptr<XClient> x;
    xcb_window_t icon = 0;
    XBox rest, zoomed;
};

Dock* gDock = nullptr;


// The icon's geometry once it has been `box` and unchanged for a quarter second.
bool SettlesAt(XClient& x, xcb_window_t icon, const XBox& box)
{
    auto since = std::chrono::steady_clock::now();
    XBox last;
    return WaitFor([&] {
        const XBox now = x.Geometry(icon);
        if (now != last) {
            last = now;
            since = std::chrono::steady_clock::now();
        }
        return now == box
            && std::chrono::steady_clock::now() - since > std::chrono::milliseconds(250);
    });
}

std::string Start(Dock& dock)
{
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", kRing}}));
    XClient& x = *(dock.x = std::make_unique<XClient>());
    x.MovePointer(kAwayX, kAwayY);
    dock.process = std::make_unique<DockProcess>(dock.server.Display());
    // The icon: the dock's window other than the bar at the left edge.
    if (!WaitFor([&] {
            for (xcb_window_t window : x.FindWindows("Vuvez"))
                if (x.IsViewable(window) && x.Geometry(window).x != 0)
                    dock.icon = window;
            return dock.icon != 0;
        }))
        return "the icon did not show";
    dock.rest = x.Geometry(dock.icon);
    if (!SettlesAt(x, dock.icon, dock.rest))
        return "the icon did not settle";
    dock.rest = x.Geometry(dock.icon);
    const int cx = dock.rest.x + dock.rest.width / 2, cy = dock.rest.y + dock.rest.height / 2;
    x.MovePointer(cx, cy);
    if (!WaitFor([&] { return x.Geometry(dock.icon) != dock.rest; }))
        return "the icon did not grow";
    dock.zoomed = x.Geometry(dock.icon);
    if (!SettlesAt(x, dock.icon, dock.zoomed))
        return "the grown icon did not settle";
    dock.zoomed = x.Geometry(dock.icon);
    x.MovePointer(kAwayX, kAwayY);
    if (!SettlesAt(x, dock.icon, dock.rest))
        return "the icon did not come back to rest";
    return "";
}

// The sizes the icon took while the pointer rested at (px, py) for the held pulses, from the
// first configure after the move.
std::vector<std::pair<int, int>> SizesWhileResting(Dock& dock, int px, int py)
{
    XClient& x = *dock.x;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.Connection(), dock.icon, XCB_CW_EVENT_MASK, &mask);
    x.Sync();
    while (xcb_generic_event_t* event = xcb_poll_for_event(x.Connection()))
        free(event);
    x.MovePointer(px, py);
    x.Sync();
    const int pulses = icons::Pulses(*dock.process);
    WaitFor([&] { return icons::Pulses(*dock.process) >= pulses + kHeldPulses; });
    x.Sync();
    std::vector<std::pair<int, int>> sizes;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x.Connection())) {
        if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (c->window == dock.icon)
                sizes.emplace_back(c->width, c->height);
        }
        free(event);
    }
    const uint32_t none = 0;
    xcb_change_window_attributes(x.Connection(), dock.icon, XCB_CW_EVENT_MASK, &none);
    return sizes;
}

// How often the size changed, starting from `from`.
int Changes(std::pair<int, int> from, const std::vector<std::pair<int, int>>& sizes)
{
    int changes = 0;
    for (const auto& size : sizes) {
        changes += size != from ? 1 : 0;
        from = size;
    }
    return changes;
}

// Walks the grid over the resting or grown frame, `step` pixels between points, each point
// starting from that state.
void Walk(benchmark::State& state, bool grown)
{
    Dock& dock = *gDock;
    XClient& x = *dock.x;
    const XBox frame = grown ? dock.zoomed : dock.rest;
    const int step = int(state.range(0));
    std::vector<std::pair<int, int>> points;
    for (int py = 0; py < frame.height; py += step)
        for (int px = 0; px < frame.width; px += step)
            points.emplace_back(frame.x + px, frame.y + py);
    int changed = 0, once = 0, moving = 0, extra = 0;
    const XBox& start = grown ? dock.zoomed : dock.rest;
    for (auto _ : state) {
        for (const auto& [px, py] : points) {
            // Into the starting state.
            if (grown)
                x.MovePointer(dock.rest.x + dock.rest.width / 2,
                    dock.rest.y + dock.rest.height / 2);
            else
                x.MovePointer(kAwayX, kAwayY);
            if (!SettlesAt(x, dock.icon, start)) {
                state.SkipWithError("the icon did not reach its starting state");
                return;
            }
            const int n = Changes({start.width, start.height}, SizesWhileResting(dock, px, py));
            changed += n > 0 ? 1 : 0;
            once += n == 1 ? 1 : 0;
            moving += n > 1 ? 1 : 0;
            extra += std::max(n - 1, 0);
            // Every point where it did other than grow once from rest, or hold still grown.
            if (n != (grown ? 0 : 1))
                fprintf(stderr, "%s: %d size changes with the pointer at (%d, %d) of the frame\n",
                    grown ? "grown" : "rest", n, px - frame.x, py - frame.y);
        }
    }
    state.counters["points"] = double(points.size());
    state.counters["changed_once"] = once;
    state.counters["unchanged"] = double(points.size()) - changed;
    state.counters["moving_points"] = moving;
    state.counters["extra_changes"] = extra;
}

void BM_StillOnTheRestingFrame(benchmark::State& state)
{
    Walk(state, false);
}
BENCHMARK(BM_StillOnTheRestingFrame)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StillOnTheGrownFrame(benchmark::State& state)
{
    Walk(state, true);
}
BENCHMARK(BM_StillOnTheGrownFrame)->Arg(15)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Dock dock;
    if (const std::string fault = Start(dock); !fault.empty()) {
        fprintf(stderr, "icon_ring_still_bench: %s\n", fault.c_str());
        return 1;
    }
    gDock = &dock;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

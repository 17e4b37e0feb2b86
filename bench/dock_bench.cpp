// The dock's own costs: the real binary's start-up until every window is mapped (wall time and
// peak memory) with 1, 20 and 100 stored icons, and one full row layout of 100 icons.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockHarness.h>
#include <support/DockProcess.h>
#include <support/TempHome.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>

namespace {

VuvezApplication* gApp = nullptr;

void StoreIcons(const std::string& folder, int count)
{
    const std::string image = dockfiles::MakeImage(folder + "/icon.png", 64, 64);
    std::vector<std::pair<std::string, std::string>> shortcuts(count, {"/bin", image});
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, shortcuts));
}

size_t ViewableWindows(XClient& x)
{
    size_t count = 0;
    for (xcb_window_t window : x.Stacking())
        count += x.IsViewable(window) ? 1 : 0;
    return count;
}

// Peak resident memory of a process, in KiB.
long PeakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void BM_StartUntilMapped(benchmark::State& state)
{
    const int icons = int(state.range(0));
    XServer server;
    StoreIcons(getenv("HOME"), icons);
    XClient x;
    long peak = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        DockProcess dock(server.Display());
        const bool mapped = WaitFor([&] { return ViewableWindows(x) >= size_t(icons) + 1; },
            std::chrono::seconds(60));
        const auto end = std::chrono::steady_clock::now();
        if (!mapped) {
            state.SkipWithError("the dock did not map all its windows");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        peak = std::max(peak, PeakKiB(dock.Pid()));
    }
    state.counters["peak_MiB"] = double(peak) / 1024.0;
}
BENCHMARK(BM_StartUntilMapped)
    ->Arg(1)
    ->Arg(20)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_LayOut100(benchmark::State& state)
{
    BackWindow* bar = gApp->backWindow;
    int32 size = 100;
    for (auto _ : state) {
        // Alternate the size so that every window really moves and resizes.
        size = size == 100 ? 101 : 100;
        bar->LockLooper();
        gApp->iconSize = size;
        bar->MoveAndResizeAllAtGoodPlace();
        bar->UnlockLooper();
    }
}
BENCHMARK(BM_LayOut100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    XServer server;
    DockHarness dock;
    StoreIcons(dock.Home().Path(), 100);
    // The layout runs against a dock in this process, whose loop needs the main thread; the
    // harness keeps the dock's own output away from the report (written to standard error).
    dock.Run([](VuvezApplication* app) {
        gApp = app;
        benchmark::ConsoleReporter reporter;
        reporter.SetOutputStream(&std::cerr);
        reporter.SetErrorStream(&std::cerr);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    });
    return 0;
}

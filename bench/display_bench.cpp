// Display benchmarks on a live X server ($DISPLAY): drawing and presenting a 151x151 window,
// resizing and reshaping it, and the latency from a real pointer move to B_MOUSE_MOVED handled.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Messenger.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>
#include <support/ShapeFixtures.h>
#include <support/WindowFlags.h>

namespace {

constexpr int kSize = 151;

BBitmap* LargeDiskImage()
{
    BBitmap* bitmap = new BBitmap(BRect(0, 0, kSize - 1, kSize - 1), B_RGBA32);
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            uint8* p = bits + y * bitmap->BytesPerRow() + x * 4;
            const int dx = 2 * x + 1 - kSize;
            const int dy = 2 * y + 1 - kSize;
            p[0] = uint8(x);
            p[1] = uint8(y);
            p[2] = 200;
            p[3] = dx * dx + dy * dy <= (kSize - 10) * (kSize - 10) ? 255 : 0;
        }
    return bitmap;
}

class ImageView : public BView {
public:
    explicit ImageView(BRect frame, const BBitmap* image)
        : BView(frame, "image", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fImage(image)
    {
    }
    void Draw(BRect) override { DrawBitmap(fImage, Bounds()); }

    void MouseMoved(BPoint where, uint32, const BMessage*) override
    {
        std::lock_guard<std::mutex> guard(fLock);
        fWhere = where;
        fMoved.notify_all();
    }

    // Waits (up to a second) until MouseMoved has seen `where`.
    bool WaitFor(BPoint where)
    {
        std::unique_lock<std::mutex> guard(fLock);
        return fMoved.wait_for(guard, std::chrono::seconds(1), [&] { return fWhere == where; });
    }

private:
    const BBitmap* fImage;
    std::mutex fLock;
    std::condition_variable fMoved;
    BPoint fWhere;
};

BBitmap* sImage = nullptr;
BWindow* sWindow = nullptr;
ImageView* sView = nullptr;

void DrawAndPresent(benchmark::State& state)
{
    for (auto _ : state) {
        sWindow->Lock();
        sView->Invalidate();
        sWindow->UpdateIfNeeded();
        sWindow->Unlock();
        // On the X server, through the backing store.
        BPrivate::DisplayServer::Sync();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DrawAndPresent)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ResizeAndReshape(benchmark::State& state)
{
    bool big = false;
    for (auto _ : state) {
        big = !big;
        const float span = big ? kSize - 1 : 99;
        sWindow->Lock();
        sWindow->ResizeTo(span, span);
        BPicture* picture = ShapePicture(sWindow, sWindow->Bounds(), sImage);
        sWindow->ClipWindowToPicture(picture, BPoint(0, 0), 0);
        delete picture;
        sWindow->Unlock();
        BPrivate::DisplayServer::Sync();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items: shapes");
}
BENCHMARK(ResizeAndReshape)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PointerToMouseMoved(benchmark::State& state)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Full size with its full-size shape, so that every point the pointer visits is on it.
    sWindow->Lock();
    sWindow->ResizeTo(kSize - 1, kSize - 1);
    BPicture* picture = ShapePicture(sWindow, sWindow->Bounds(), sImage);
    sWindow->ClipWindowToPicture(picture, BPoint(0, 0), 0);
    delete picture;
    const BRect frame = sWindow->Frame();
    sWindow->Unlock();
    BPrivate::DisplayServer::Sync();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 40;
        const BPoint where(60 + step, 70);
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root,
            int16_t(frame.left + where.x), int16_t(frame.top + where.y), 0);
        xcb_flush(c);
        if (!sView->WaitFor(where)) {
            state.SkipWithError("B_MOUSE_MOVED did not arrive");
            break;
        }
    }
    xcb_disconnect(c);
}
BENCHMARK(PointerToMouseMoved)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// The application's loop needs the main thread: the benchmarks run beside it.
int main(int argc, char** argv)
{
    if (getenv("DISPLAY") == nullptr) {
        fprintf(stderr, "display_bench needs an X server: DISPLAY=:$(scripts/xvfb) %s\n", argv[0]);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    BApplication app("application/x-vnd.Vovureru-bench");
    sImage = LargeDiskImage();
    sWindow = new BWindow(BRect(100, 100, 100 + kSize - 1, 100 + kSize - 1), "bench",
        B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, kIconWindowFlags);
    sView = new ImageView(sWindow->Bounds(), sImage);
    sWindow->AddChild(sView);
    sWindow->Show();
    std::thread runner([] {
        BPrivate::DisplayServer::Sync();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        be_app_messenger.SendMessage(B_QUIT_REQUESTED);
    });
    app.Run();
    runner.join();
    delete sImage;
    return 0;
}

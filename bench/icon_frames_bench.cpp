// What the screen shows while an icon grows and shrinks: the icon's area (with its neighbours'
// edges and the tab) read with XGetImage every millisecond through 100 grows and 100 shrinks of
// the real dock, counting the frames that are neither the picture before nor the one after (and,
// apart, those of the icon's first grow).
// Usage: icon_frames_bench [--compositor "COMMAND"] [--wm "COMMAND"] [--rounds N]
//        [--desktop window|pixmap|colour] [--strays FOLDER] [--mutter | --kwin]
//        (the desktop: a plain window of another program, or the root's background as a
//        published pixmap or as a colour alone; --compositor: e.g. xcompmgr,
//        "picom --backend xrender --config /dev/null", or "xfwm4 --compositor=on", a window
//        manager that composites; --wm: a window manager that does not, e.g. openbox, also
//        beside a compositor; --mutter: GNOME's compositor with its XWayland, where every
//        frame it composites is read through its screen cast instead, over a desktop window;
//        --kwin: KDE's compositor with its XWayland, read through its screen shots, one after
//        the other, each of a frame it paints (not every frame, then); with --strays the two
//        pictures and every distinct stray one are saved there as PNGs)
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/IconsScreen.h>
#include <support/KWinSession.h>
#include <support/MutterSession.h>
#include <support/ScreenCast.h>
#include <support/TempHome.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The middle icon of three at 100 and 150, at rest and zoomed.
const BRect kRest(461, 632, 561, 732);
const BRect kZoomed(436, 607, 586, 757);
constexpr int kInsideX = 511, kInsideY = 682;
constexpr int kAwayX = 900, kAwayY = 100;

// Real theme icons: a 48-pixel emblem with soft edges in the middle (shaped), the 256-pixel
// trash on both sides (too large to be shaped).
const char* kMiddle = "/usr/share/icons/Adwaita/48x48/legacy/emblem-important.png";
const char* kSide = "/usr/share/icons/Adwaita/256x256/places/user-trash.png";

using Picture = std::vector<uint32_t>;

struct Area {
    int x, y, width, height;
};

// Where the pictures come from: XGetImage of the root, every millisecond; or, under a Wayland
// compositor, whose XWayland has no root pixels to read, every frame that mutter's screen cast
// sends or kwin's screen shots one after the other.
class Screen {
public:
    Screen(XClient& x, const Area& area, ScreenCast* cast) : fX(x), fArea(area), fCast(cast) {}

    Picture Now()
    {
        return fCast != nullptr ? fCast->Latest(&fNumber)
                                : fX.Pixels(fArea.x, fArea.y, fArea.width, fArea.height);
    }
    Picture Settled()
    {
        return fCast != nullptr ? fCast->Settled()
                                : fX.SettledPixels(fArea.x, fArea.y, fArea.width, fArea.height);
    }
    // From now on: sampling starts afresh.
    void Start()
    {
        fNext = std::chrono::steady_clock::now();
        if (fCast != nullptr)
            fCast->Latest(&fNumber);
    }
    // The next sample, a millisecond after the last; or the next frame, if one comes soon.
    bool Next(Picture* picture)
    {
        if (fCast != nullptr)
            return fCast->Next(&fNumber, picture, std::chrono::milliseconds(5));
        fNext += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(fNext);
        *picture = Now();
        return true;
    }

private:
    XClient& fX;
    const Area fArea;
    ScreenCast* fCast;
    uint64_t fNumber = 0;
    std::chrono::steady_clock::time_point fNext;
};

void Hover(XClient& x)
{
    x.MovePointer(kInsideX, kInsideY);
    x.MovePointer(kInsideX + 1, kInsideY + 1);
    x.Flush();
}

void Leave(XClient& x)
{
    x.MovePointer(kAwayX, kAwayY);
    x.Flush();
}

struct Tally {
    int rounds = 0;
    int roundsWithStrayFrames = 0;
    int strayFrames = 0;  // samples that were neither picture
    int distinctStray = 0;
    int samples = 0;
    int timeouts = 0;
    double totalMs = 0;  // until the new picture was first seen
};

// One change: samples from the pointer's move until the new picture has been seen and 30 ms more
// have passed.
void Round(XClient& x, Screen& screen, const Picture& from, const Picture& to, bool grow,
    Tally* tally, std::map<Picture, int>* strays)
{
    // Into the starting state first, untimed.
    if (!WaitFor([&] { return screen.Now() == from; }, std::chrono::seconds(3))) {
        grow ? Leave(x) : Hover(x);
        if (!WaitFor([&] { return screen.Now() == from; }, std::chrono::seconds(3))) {
            tally->timeouts++;
            return;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    screen.Start();
    grow ? Hover(x) : Leave(x);
    std::chrono::steady_clock::time_point seen{};
    int stray = 0;
    Picture picture;
    while (true) {
        const bool sampled = screen.Next(&picture);
        const auto now = std::chrono::steady_clock::now();
        if (now - start > std::chrono::seconds(3)) {
            tally->timeouts++;
            break;
        }
        if (sampled) {
            tally->samples++;
            if (picture == to) {
                if (seen == std::chrono::steady_clock::time_point{}) {
                    seen = now;
                    tally->totalMs +=
                        std::chrono::duration<double, std::milli>(now - start).count();
                }
            } else if (picture != from) {
                stray++;
                (*strays)[picture]++;
            }
        }
        if (seen != std::chrono::steady_clock::time_point{}
            && now - seen > std::chrono::milliseconds(30))
            break;
    }
    tally->rounds++;
    tally->strayFrames += stray;
    tally->roundsWithStrayFrames += stray > 0;
}

// Where a stray frame differs from both pictures: a hint of what it was.
void Describe(const Picture& stray, const Picture& from, const Picture& to, const Area& area)
{
    int differ = 0;
    int firstX = -1, firstY = -1;
    for (size_t i = 0; i < stray.size() && i < from.size() && i < to.size(); i++) {
        if (stray[i] != from[i] && stray[i] != to[i] && differ++ == 0) {
            firstX = int(i) % area.width + area.x;
            firstY = int(i) / area.width + area.y;
        }
    }
    printf("    a stray frame: %d pixels differ from both, the first at %d,%d\n", differ, firstX,
        firstY);
}

void Save(const Picture& picture, const Area& area, const std::string& path)
{
    QImage image(area.width, area.height, QImage::Format_RGB32);
    for (int y = 0; y < area.height; y++)
        for (int x = 0; x < area.width; x++)
            image.setPixel(x, y, picture[size_t(y * area.width + x)] | 0xFF000000u);
    image.save(QString::fromStdString(path));
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> compositor, manager;
    int rounds = 100;
    std::string strayFolder, desktop = "window";
    bool mutter = false, kwin = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--mutter") == 0) {
            mutter = true;
        } else if (strcmp(argv[i], "--kwin") == 0) {
            kwin = true;
        } else if (i + 1 == argc) {
            break;
        } else if (strcmp(argv[i], "--compositor") == 0 || strcmp(argv[i], "--wm") == 0) {
            std::vector<std::string>& command = strcmp(argv[i], "--wm") == 0 ? manager : compositor;
            std::istringstream words(argv[++i]);
            for (std::string word; words >> word;)
                command.push_back(word);
        } else if (strcmp(argv[i], "--rounds") == 0) {
            rounds = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--desktop") == 0) {
            desktop = argv[++i];
        } else if (strcmp(argv[i], "--strays") == 0) {
            strayFolder = argv[++i];
        }
    }
    TempHome home;
    std::optional<XServer> server;
    std::unique_ptr<WaylandSession> session;
    if (mutter) {
        session = std::make_unique<MutterSession>(std::vector<std::string>{"1024x768"});
    } else if (kwin) {
        session = std::make_unique<KWinSession>();
    } else {
        server.emplace();
        if (!compositor.empty())
            server->StartCompositor(compositor);
        if (!manager.empty())
            server->StartWindowManager(manager);
    }
    XClient x;
    if (session)
        x.CreateDesktopWindow(0x3A6EA5);
    else if (desktop == "window")
        x.CreatePlainWindow(0, 0, 1024, 768, 0x3A6EA5);
    else
        x.SetDesktopBackground(0x3A6EA5, desktop == "pixmap");
    x.MovePointer(kAwayX, kAwayY);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"/bin", kSide}, {"/bin", kMiddle}, {"/bin", kSide}}));
    DockProcess dock(server ? server->Display() : session->Display());
    if (icons::WaitForWindowAt(x, icons::ContentBox(kRest)) == 0) {
        fprintf(stderr, "icon_frames_bench: the icon did not appear\n");
        return 1;
    }
    const XBox zoomed = icons::FloatingBox(kZoomed);
    const Area area{zoomed.x - 4, zoomed.y - 4, zoomed.width + 8, zoomed.height + 8};
    std::optional<ScreenCast> cast;
    if (session)
        cast.emplace(*session, area.x, area.y, area.width, area.height);
    Screen screen(x, area, cast ? &*cast : nullptr);
    const Picture rest = screen.Settled();
    // The icon's first grow, which under XWayland grows its canvas and so changes its X window:
    // sampled for half a second, counted once the grown picture is known, and not in the tally.
    std::vector<Picture> first;
    screen.Start();
    Hover(x);
    for (const auto start = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500);) {
        Picture picture;
        if (screen.Next(&picture))
            first.push_back(std::move(picture));
    }
    const Picture grown = screen.Settled();
    Leave(x);
    if (rest == grown) {
        fprintf(stderr, "icon_frames_bench: the icon did not grow\n");
        return 1;
    }
    Tally grows, shrinks;
    std::map<Picture, int> strays;
    for (int i = 0; i < rounds; i++) {
        Round(x, screen, rest, grown, true, &grows, &strays);
        Round(x, screen, grown, rest, false, &shrinks, &strays);
    }
    printf("icon_frames_bench (%s), %dx%d pixels %s\n",
        mutter                    ? "mutter"
            : kwin                ? "kwin"
            : !compositor.empty() ? compositor[0].c_str()
            : !manager.empty()    ? manager[0].c_str()
                                  : "no window manager",
        area.width, area.height,
        mutter     ? "in every frame of its screen cast"
            : kwin ? "in screen shots one after the other"
                   : "sampled every ms");
    printf("%-8s %7s %9s %14s %13s %9s %12s\n", "change", "rounds", "samples", "stray frames",
        "rounds hit", "timeouts", "shown after");
    for (auto [name, t] : {std::pair{"grow", grows}, std::pair{"shrink", shrinks}})
        printf("%-8s %7d %9d %14d %13d %9d %9.2f ms\n", name, t.rounds, t.samples, t.strayFrames,
            t.roundsWithStrayFrames, t.timeouts, t.rounds > 0 ? t.totalMs / t.rounds : 0.0);
    printf("distinct stray pictures: %zu\n", strays.size());
    const auto stray = [&](const Picture& picture) { return picture != rest && picture != grown; };
    printf("first grow: %td stray frames in %zu samples\n",
        std::count_if(first.begin(), first.end(), stray), first.size());
    if (const auto at = std::find_if(first.begin(), first.end(), stray); at != first.end())
        Describe(*at, rest, grown, area);
    for (size_t i = 0; i < first.size() && !strayFolder.empty(); i++)
        if (stray(first[i]))
            Save(first[i], area, strayFolder + "/first-" + std::to_string(i) + ".png");
    int shown = 0;
    for (const auto& [picture, count] : strays) {
        if (shown++ < 3)
            Describe(picture, rest, grown, area);
        if (!strayFolder.empty())
            Save(picture, area,
                strayFolder + "/stray-" + std::to_string(shown) + "-x" + std::to_string(count)
                    + ".png");
    }
    if (!strayFolder.empty()) {
        Save(rest, area, strayFolder + "/rest.png");
        Save(grown, area, strayFolder + "/grown.png");
    }
    return 0;
}

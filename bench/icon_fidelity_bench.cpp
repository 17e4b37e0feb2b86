// How faithfully the dock shows real theme icons: the middle icon's pixels on the X server, at
// rest and grown, over a coloured desktop, with and without a compositing manager, against the
// same decoded image resized by ImageMagick's Lanczos filter and laid over the same colour. PSNR
// per case: over the whole icon where a compositor runs; without one, inside the window's shape
// (an unshaped icon's transparent pixels cannot show the desktop there).
// With --shots FOLDER it also saves a row of theme icons at rest and with the middle one grown,
// without and with the compositor, as FOLDER/row-{plain,composited}.png (rest above, grown below).
// Usage: icon_fidelity_bench [--compositor "COMMAND"] [--shots FOLDER] [--mutter]
//        (xcompmgr unless told, e.g. "xfwm4 --compositor=on" or
//        "picom --backend xrender --config /dev/null"; "none" skips it; --mutter: under
//        GNOME's compositor and its XWayland instead, read through mutter's screen cast)
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/IconsScreen.h>
#include <support/MutterSession.h>
#include <support/QuietProgram.h>
#include <support/ScreenCast.h>
#include <support/TempHome.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <QImage>
#include <QImageReader>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kAwayX = 900, kAwayY = 100;
constexpr uint32_t kDesktop = 0x3A6EA5;
const char* kDesktopName = "#3A6EA5";

struct Case {
    const char* name;
    const char* path;
};

const Case kCases[] = {
    {"256-px PNG, soft edges (trash)", "/usr/share/icons/Adwaita/256x256/places/user-trash.png"},
    {"48-px emblem (shaped)", "/usr/share/icons/Adwaita/48x48/legacy/emblem-important.png"},
    {"SVG, Debian's logo", "/usr/share/icons/desktop-base/scalable/emblems/emblem-debian.svg"},
};

// The image as the dock decodes it, resized to size x size by Lanczos and laid over the desktop.
std::vector<uint32_t> Reference(const std::string& folder, const char* path, int size)
{
    QImageReader reader(QString::fromUtf8(path));
    reader.setAutoTransform(true);
    QImage decoded = reader.read().convertToFormat(QImage::Format_ARGB32);
    const std::string source = folder + "/decoded.png";
    const std::string result = folder + "/reference.png";
    decoded.save(QString::fromStdString(source));
    const std::string geometry = std::to_string(size) + "x" + std::to_string(size) + "!";
    if (RunQuietly({"convert", source, "-filter", "Lanczos", "-resize", geometry, "-background",
            kDesktopName, "-flatten", result})
        != 0)
        return {};
    QImage reference(QString::fromStdString(result));
    reference = reference.convertToFormat(QImage::Format_RGB32);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < reference.height(); y++)
        for (int x = 0; x < reference.width(); x++)
            pixels.push_back(reference.pixel(x, y) & 0x00FFFFFF);
    return pixels;
}

// PSNR over the pixels `use` selects (all when it is empty); inf when equal.
double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
    const std::vector<bool>& use)
{
    double squares = 0;
    long count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        if (!use.empty() && !use[i])
            continue;
        for (int shift : {16, 8, 0}) {
            const double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
            squares += d * d;
        }
        count += 3;
    }
    if (count == 0)
        return 0;
    const double mse = squares / double(count);
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// A private X server with a desktop background of the colour (a root pixmap, published as
// desktops publish it), and a compositor when asked; or a mutter session with a desktop window
// of the colour (XWayland shows no root), whose screen is read through its screen cast.
struct Desktop {
    Desktop(bool composited, const std::vector<std::string>& compositor, bool mutter)
    {
        if (mutter) {
            session.emplace(std::vector<std::string>{"1024x768"});
        } else {
            server.emplace();
            if (composited)
                server->StartCompositor(compositor);
        }
        x.emplace();
        if (mutter)
            x->CreateDesktopWindow(kDesktop);
        else
            x->SetDesktopBackground(kDesktop);
    }
    std::string Display() const { return server ? server->Display() : session->Display(); }
    // The area once it has settled, as the screen shows it.
    std::vector<uint32_t> Shown(int left, int top, int width, int height)
    {
        if (!session)
            return x->SettledPixels(left, top, width, height);
        ScreenCast cast(*session, left, top, width, height);
        return cast.Settled();
    }

    TempHome home;
    std::optional<MutterSession> session;
    std::optional<XServer> server;
    std::optional<XClient> x;
};

struct Row {
    std::string name;
    double rest = 0, grown = 0;
    bool shaped = false;
};

Row Measure(Desktop& desktop, const Case& c, bool composited)
{
    Row row{c.name};
    XClient& x = *desktop.x;
    x.MovePointer(kAwayX, kAwayY);
    // One icon: it stands where the middle one of three would, with no neighbour over it.
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", c.path}}));
    DockProcess dock(desktop.Display());
    // The icon window (101 pixels square at rest, unlike the bar, which has the same title),
    // found once it is up; grown, it spreads 25 pixels each way.
    xcb_window_t icon = 0;
    XBox restBox;
    for (int i = 0; i < 500 && icon == 0; i++) {
        for (xcb_window_t w : x.FindWindows("Vuvez"))
            if (x.IsViewable(w) && x.Geometry(w).width == 101 && x.Geometry(w).height == 101)
                icon = w;
        if (icon == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (icon == 0) {
        fprintf(stderr, "icon_fidelity_bench: no icon for %s\n", c.path);
        return row;
    }
    restBox = x.Geometry(icon);
    const BRect rest(restBox.x, restBox.y, restBox.x + restBox.width - 1,
        restBox.y + restBox.height - 1);
    const BRect zoomed = rest.InsetByCopy(-25, -25);
    // The pointer goes onto the solid part nearest the middle (a logo may have a hole there).
    const std::vector<bool> restShape =
        icons::ShapeCoverage(x, icon, 0, 0, restBox.width, restBox.height);
    row.shaped = x.IsShaped(icon);
    int insideX = restBox.x + restBox.width / 2, insideY = restBox.y + restBox.height / 2;
    long best = -1;
    for (int i = 0; i < restBox.width * restBox.height; i++) {
        const int px = i % restBox.width, py = i / restBox.width;
        const long d = long(px - restBox.width / 2) * (px - restBox.width / 2)
            + long(py - restBox.height / 2) * (py - restBox.height / 2);
        // Inside by a few pixels, so that the second, nudging move stays inside too.
        bool solid = px + 3 < restBox.width && py + 3 < restBox.height;
        for (int dy = 0; solid && dy <= 3; dy++)
            for (int dx = 0; solid && dx <= 3; dx++)
                solid = restShape[size_t((py + dy) * restBox.width + px + dx)];
        if (solid && (best < 0 || d < best)) {
            best = d;
            insideX = restBox.x + px;
            insideY = restBox.y + py;
        }
    }
    for (bool grown : {false, true}) {
        if (grown) {
            x.MovePointer(insideX, insideY);
            x.MovePointer(insideX + 1, insideY + 1);
        }
        const XBox content = icons::ContentBox(grown ? zoomed : rest);
        const XBox window = grown ? icons::FloatingBox(zoomed) : restBox;
        const std::vector<uint32_t> shown =
            desktop.Shown(content.x, content.y, content.width, content.height);
        std::vector<bool> inside;
        if (!composited && row.shaped) {
            inside = icons::ShapeCoverage(x, icon, content.x - window.x, content.y - window.y,
                content.width, content.height);
        }
        const std::vector<uint32_t> reference =
            Reference(desktop.home.Path(), c.path, content.width);
        const double psnr = Psnr(shown, reference, inside);
        (grown ? row.grown : row.rest) = psnr;
    }
    x.MovePointer(kAwayX, kAwayY);
    return row;
}

const char* kRow[] = {
    "/usr/share/icons/Adwaita/256x256/mimetypes/x-package-repository.png",
    "/usr/share/icons/desktop-base/scalable/emblems/emblem-debian.svg",
    "/usr/share/icons/Adwaita/48x48/legacy/emblem-important.png",
    "/usr/share/icons/Adwaita/256x256/places/user-trash.png",
    "/usr/share/icons/Adwaita/256x256/status/user-trash-full.png",
};

QImage Shot(XClient& x, int left, int top, int width, int height)
{
    const std::vector<uint32_t> pixels = x.SettledPixels(left, top, width, height);
    QImage image(width, height, QImage::Format_RGB32);
    for (int i = 0; i < width * height && size_t(i) < pixels.size(); i++)
        image.setPixel(i % width, i / width, pixels[size_t(i)] | 0xFF000000u);
    return image;
}

// The row at rest and with its middle icon grown, one above the other.
void SaveRow(const std::string& path, bool composited, const std::vector<std::string>& compositor)
{
    Desktop desktop(composited, compositor, false);
    XClient& x = *desktop.x;
    x.MovePointer(kAwayX, kAwayY);
    std::vector<std::pair<std::string, std::string>> icons;
    for (const char* image : kRow)
        icons.emplace_back("/bin", image);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, icons));
    DockProcess dock(desktop.Display());
    // Five icons of 100 centred on 1024 pixels: the middle one spans 461..561.
    const XBox middle = icons::ContentBox(BRect(461, 632, 561, 732));
    if (icons::WaitForWindowAt(x, middle) == 0)
        return;
    const int left = 200, top = 580, width = 624, height = 188;
    QImage rest = Shot(x, left, top, width, height);
    x.MovePointer(511, 682);
    x.MovePointer(512, 683);
    QImage grown = Shot(x, left, top, width, height);
    QImage both(width, height * 2, QImage::Format_RGB32);
    for (int y = 0; y < height; y++)
        for (int px = 0; px < width; px++) {
            both.setPixel(px, y, rest.pixel(px, y));
            both.setPixel(px, y + height, grown.pixel(px, y));
        }
    both.save(QString::fromStdString(path));
}

}  // namespace

// A command line split at its spaces.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

int main(int argc, char** argv)
{
    std::vector<std::string> compositor = {"xcompmgr"};
    std::string shots;
    bool mutter = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--mutter") == 0) {
            mutter = true;
            compositor = {"mutter"};
        } else if (i + 1 < argc && strcmp(argv[i], "--compositor") == 0) {
            compositor = Words(argv[i + 1]);
        } else if (i + 1 < argc && strcmp(argv[i], "--shots") == 0) {
            shots = argv[i + 1];
        }
    }
    const char* binary = getenv("VOVURERU_DOCK_BINARY");
    printf("icon_fidelity_bench: PSNR in dB against Lanczos over %s (dock: %s)\n", kDesktopName,
        binary != nullptr ? binary : "this build");
    printf("%-34s %-12s %9s %9s  %s\n", "image", "compositor", "at rest", "grown", "measured over");
    for (bool composited : {false, true}) {
        // mutter always composites.
        if ((composited && compositor[0] == "none") || (!composited && mutter))
            continue;
        for (const Case& c : kCases) {
            Desktop desktop(composited, compositor, mutter);
            const Row row = Measure(desktop, c, composited);
            printf("%-34s %-12s %9.2f %9.2f  %s\n", row.name.c_str(),
                composited ? compositor[0].c_str() : "none", row.rest, row.grown,
                composited       ? "the whole icon"
                    : row.shaped ? "inside the shape"
                                 : "the whole icon (unshaped)");
        }
    }
    if (!shots.empty() && !mutter) {
        SaveRow(shots + "/row-plain.png", false, compositor);
        if (compositor[0] != "none")
            SaveRow(shots + "/row-composited.png", true, compositor);
    }
    return 0;
}

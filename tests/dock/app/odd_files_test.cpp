// The real dock given files that are not what they seem: a FIFO, a link to a device, a folder or
// a sparse file as its settings file or as an icon's image, and images at the decoder's pixel
// bound. Each start ends with the bar on screen within a deadline, with the dock's peak memory
// (read from /proc) within a bound, and with exactly the icons that can be shown.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/TempHome.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Peak resident memory of a running process, in MiB.
long PeakMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

size_t ViewableWindows(XClient& x)
{
    size_t count = 0;
    for (xcb_window_t window : x.Stacking())
        count += x.IsViewable(window) ? 1 : 0;
    return count;
}

// Makes `path` into the special file `kind` names.
void MakeSpecial(const std::string& kind, const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (kind == "fifo") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "zero" || kind == "urandom") {
        std::filesystem::create_symlink("/dev/" + kind, path);
    } else if (kind == "folder") {
        std::filesystem::create_directory(path);
    } else if (kind == "sparse") {
        // A message header announcing a body of almost 4 GiB, and a file that holds as much,
        // all of it a hole.
        const unsigned char header[20] = {
            'V', 'M', 'S', 'G', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xf0, 0xff, 0xff, 0xff};
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, header, sizeof(header)), ssize_t(sizeof(header)));
        ASSERT_EQ(ftruncate(fd, off_t(20) + 0xfffffff0LL), 0);
        close(fd);
    } else {
        FAIL() << "unknown kind " << kind;
    }
}

// Starts the dock and waits until the bar and `icons` icon windows are on screen; returns the
// dock's peak memory then.
long StartAndMeasure(XServer& server, size_t icons, std::string* output)
{
    DockProcess dock(server.Display());
    XClient x;
    const bool shown =
        WaitFor([&] { return ViewableWindows(x) >= 1 + icons; }, std::chrono::milliseconds(20000));
    const long peak = PeakMiB(dock.Pid());
    // A barrier: the dock answers the X server, so it is not stuck, and every window it mapped
    // by now is counted.
    x.Sync();
    EXPECT_TRUE(shown) << "the bar and " << icons << " icons never appeared";
    EXPECT_EQ(ViewableWindows(x), 1 + icons);
    EXPECT_FALSE(dock.WaitForExit(0)) << "the dock ended";
    // Its standard output is buffered: all it printed is there once it has ended.
    kill(dock.Pid(), SIGTERM);
    EXPECT_TRUE(dock.WaitForExit(10));
    *output = dock.Output();
    return peak;
}

struct SettingsCase {
    const char* kind;
    const char* trace;  // printed when the file opened but was no message, else ""
};

class SpecialSettingsFile : public ::testing::TestWithParam<SettingsCase> {
protected:
    TempHome home;
    XServer server;
};

TEST_P(SpecialSettingsFile, GivesTheFirstRunOrDefaultsWithoutHangingOrGrowing)
{
    const SettingsCase c = GetParam();
    MakeSpecial(c.kind, dockfiles::SettingsPath());
    std::string output;
    const long peak = StartAndMeasure(server, 0, &output);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 300) << "MiB at peak";
    if (c.trace[0] != '\0')
        EXPECT_NE(output.find(c.trace), std::string::npos) << output;
    else
        EXPECT_EQ(output.find("icon_size"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Dock, SpecialSettingsFile,
    ::testing::Values(SettingsCase{"fifo", ""}, SettingsCase{"zero", ""},
        SettingsCase{"folder", ""}, SettingsCase{"sparse", "icon_size = 0\n"}),
    [](const auto& p) { return std::string(p.param.kind); });

struct ImageCase {
    const char* kind;  // a special file, or "WxH" for a PNG of that size
    bool shown;
    long maxPeakMiB;
};

class SpecialImageFile : public ::testing::TestWithParam<ImageCase> {
protected:
    TempHome home;
    XServer server;
};

TEST_P(SpecialImageFile, ShowsOnlyWhatCanBeShownWithoutHangingOrGrowing)
{
    const ImageCase c = GetParam();
    const std::string odd = home.Path() + "/odd.png";
    int width = 0, height = 0;
    if (sscanf(c.kind, "%dx%d", &width, &height) == 2)
        dockfiles::MakeImage(odd, width, height, true);
    else
        MakeSpecial(c.kind, odd);
    const std::string good = dockfiles::MakeImage(home.Path() + "/good.png", 32, 32);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, false, {{"/bin", odd}, {"/usr", good}}));
    std::string output;
    const long peak = StartAndMeasure(server, c.shown ? 2 : 1, &output);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, c.maxPeakMiB) << "MiB at peak";
    // Each icon view made prints its image path.
    EXPECT_EQ(output.find(odd + "\n") != std::string::npos, c.shown) << output;
    EXPECT_NE(output.find(good + "\n"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Dock, SpecialImageFile,
    ::testing::Values(ImageCase{"fifo", false, 300}, ImageCase{"zero", false, 300},
        ImageCase{"urandom", false, 300}, ImageCase{"folder", false, 300},
        ImageCase{"sparse", false, 300}, ImageCase{"5000x5000", false, 300},
        ImageCase{"4097x4096", false, 300}, ImageCase{"4096x4096", true, 800}),
    [](const auto& p) {
        std::string name = p.param.kind;
        for (char& ch : name)
            ch = ch == 'x' && isdigit(name[0]) ? '_' : ch;
        return "image_" + name;
    });

}  // namespace

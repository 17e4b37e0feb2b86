// Files a dock test works with (see DockFiles.h).
#include "DockFiles.h"

#include <support/DataIO.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Writes and reads the dock's settings file and draws the images its shortcuts use. A message
// built by Settings is flattened by WriteSettings and goes through WriteSettingsBytes, which also
// takes broken content directly; ReadSettings goes the other way. The path is worked out from the
// environment at each call, so the test's home must be set first. Failed writes throw, while
// failed reads come back as empty bytes or false.
std::string dockfiles::SettingsPath()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    const std::string base = config != nullptr ? config : std::string(getenv("HOME")) + "/.config";
    return base + "/Vovureru/sysinit";
}

void dockfiles::WriteSettingsBytes(const std::vector<char>& bytes)
{
    const std::filesystem::path path = SettingsPath();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void dockfiles::WriteSettings(const BMessage& message)
{
    // Flatten writes into memory the caller provides, so the buffer gets its full size first.
    std::vector<char> bytes(size_t(message.FlattenedSize()));
    if (message.Flatten(bytes.data(), ssize_t(bytes.size())) != B_OK)
        throw std::runtime_error("cannot flatten the settings");
    WriteSettingsBytes(bytes);
}

std::vector<char> dockfiles::ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which ReadSettings reports as false,
    // just as it does for an empty file.
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

bool dockfiles::ReadSettings(BMessage* message)
{
    const std::vector<char> bytes = ReadBytes(SettingsPath());
    if (bytes.empty())
        return false;
    BMemoryIO stream(bytes.data(), bytes.size());
    return message->Unflatten(&stream) == B_OK;
}

BMessage dockfiles::Settings(int32 iconSize, int32 expandedSize, bool front,
    const std::vector<std::pair<std::string, std::string>>& shortcuts, const char* shortcutFolder,
    const char* iconFolder)
{
    BMessage message;
    // A size of 0 adds no field at all, which lets a test see how a missing field is handled.
    if (iconSize != 0)
        message.AddInt32("icon_size", iconSize);
    if (expandedSize != 0)
        message.AddInt32("exp_icon_size", expandedSize);
    message.AddBool("front_window", front);
    message.AddString("derniers_raccourcis", shortcutFolder);
    message.AddString("derniers_icones", iconFolder);
    // The count must match the numbered fields: two shortcuts give icon_number 2 with shortcut_0,
    // icon_0, shortcut_1 and icon_1.
    message.AddInt32("icon_number", int32(shortcuts.size()));
    for (size_t i = 0; i < shortcuts.size(); i++) {
        message.AddString(("shortcut_" + std::to_string(i)).c_str(), shortcuts[i].first.c_str());
        message.AddString(("icon_" + std::to_string(i)).c_str(), shortcuts[i].second.c_str());
    }
    return message;
}

std::string dockfiles::MakeImage(const std::string& path, int width, int height, bool opaque)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(opaque ? QColor(200, 40, 40, 255) : QColor(0, 0, 0, 0));
    if (!opaque) {
        // The painter lives in this block so that it has finished with the image before the save.
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 90, 200, 255));
        // The disc leaves 15% free on each side: in a 100 x 100 image it spans 15 to 85, and the
        // corners stay transparent.
        painter.drawEllipse(QRectF(width * 0.15, height * 0.15, width * 0.7, height * 0.7));
    }
    if (!image.save(QString::fromStdString(path), "PNG"))
        throw std::runtime_error("cannot write " + path);
    return path;
}

// What the icon tests read off the X server (see IconsScreen.h).
#include "IconsScreen.h"

#include "AppHarness.h"
#include "DockProcess.h"
#include "ShapeFixtures.h"

#include <app/Messenger.h>
#include <interface/Window.h>
#include <server/NativeGeometry.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace {

int Pixel(float value)
{
    return int(std::floor(value + 0.5f));
}

}  // namespace

int icons::Pulses(const DockProcess& dock)
{
    const std::string output = dock.Output();
    int count = 0;
    for (size_t at = output.find("pt.x = "); at != std::string::npos;
         at = output.find("pt.x = ", at + 1))
        count++;
    return count;
}

XBox icons::ContentBox(BRect frame)
{
    const int left = Pixel(frame.left), top = Pixel(frame.top);
    return {left, top, Pixel(frame.right) - left + 1, Pixel(frame.bottom) - top + 1};
}

XBox icons::FloatingBox(BRect frame)
{
    const int border = BPrivate::kBorderWidth, tab = BPrivate::kTabHeight;
    XBox box = ContentBox(frame);
    return {box.x - border, box.y - border - tab, box.width + 2 * border,
        box.height + 2 * border + tab};
}

xcb_window_t icons::WindowAt(XClient& x, const XBox& box)
{
    // Not the platform's stand-in, which may hold the window's picture at the box for a moment
    // (a window no manager frames, holding none: a manager's frame, even one that no manager
    // should frame either, holds the window).
    for (xcb_window_t window : x.Stacking())
        if (x.IsViewable(window) && x.InputBox(window) == box
            && !(x.IsOverrideRedirect(window) && x.Children(window).empty()))
            return window;
    return 0;
}

xcb_window_t icons::WaitForWindowAt(XClient& x, const XBox& box)
{
    xcb_window_t found = 0;
    WaitFor([&] { return (found = WindowAt(x, box)) != 0; });
    return found;
}

xcb_window_t icons::MenuWindowAt(XClient& x, int px, int py)
{
    for (xcb_window_t window : x.Stacking()) {
        if (!x.IsViewable(window))
            continue;
        const XBox box = x.Geometry(window);
        if (std::abs(box.x - px) <= 4
            && (std::abs(box.y - py) <= 4 || std::abs(box.y + box.height - py) <= 4))
            return window;
    }
    return 0;
}

bool icons::PointerGrabbedElsewhere(XClient& x)
{
    // Asked with a time still to come, the X server answers "already grabbed" when another
    // client holds the pointer and "invalid time" otherwise, and never grabs it: a grab of ours,
    // even for a moment, could make the menu's own grab fail for good. 2^30 ms (12 days) is
    // later than the clock of any test's server and less than half the clock's range ahead.
    const xcb_timestamp_t later = 1u << 30;
    xcb_connection_t* c = x.Connection();
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(c,
        xcb_grab_pointer(c, 0, x.Root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
            XCB_NONE, later),
        nullptr);
    const bool grabbed = reply != nullptr && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    free(reply);
    return grabbed;
}

void icons::Hover(XClient& x, int px, int py)
{
    x.MovePointer(px, py);
    x.MovePointer(px + 1, py + 1);
    x.Sync();
}

bool icons::WaitUntilActive(BWindow* window, bool active)
{
    return WaitFor([&] {
        BMessenger messenger(window);
        if (!messenger.LockTarget())
            return false;
        const bool now = window->IsActive();
        window->Unlock();
        return now == active;
    });
}

icons::Opacity icons::ReadOpacity(const std::string& path)
{
    QImage image;
    if (!image.load(QString::fromStdString(path)))
        throw std::runtime_error("cannot read " + path);
    image = image.convertToFormat(QImage::Format_ARGB32);
    Opacity result;
    result.width = image.width();
    result.height = image.height();
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            result.opaque.push_back(qAlpha(image.pixel(x, y)) == 255);
    return result;
}

std::vector<bool> icons::Stretched(const Opacity& image, int width, int height)
{
    std::vector<bool> out;
    for (int y = 0; y < height; y++) {
        const int sy = int(((2 * int64_t(y) + 1) * image.height) / (2 * int64_t(height)));
        for (int x = 0; x < width; x++) {
            const int sx = int(((2 * int64_t(x) + 1) * image.width) / (2 * int64_t(width)));
            out.push_back(image.opaque[size_t(sy * image.width + sx)]);
        }
    }
    return out;
}

std::string icons::MakeFigureImage(const std::string& path, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 0, 0));
    {
        // No antialiasing: every pixel is either fully opaque or fully transparent.
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(240, 160, 20, 255));
        const QPolygonF triangle({QPointF(width * 0.1, height * 0.05),
            QPointF(width * 0.95, height * 0.9), QPointF(width * 0.1, height * 0.9)});
        painter.drawPolygon(triangle);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.drawRect(QRectF(width * 0.2, height * 0.6, width * 0.15, height * 0.2));
    }
    if (!image.save(QString::fromStdString(path), "PNG"))
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::vector<bool> icons::ShapeCoverage(XClient& x, xcb_window_t window, int left, int top,
    int width, int height)
{
    const XBox box = x.Geometry(window);
    const std::vector<bool> all = Coverage(x.ShapeRectangles(window), box.width, box.height);
    std::vector<bool> area;
    for (int y = top; y < top + height; y++)
        for (int px = left; px < left + width; px++)
            area.push_back(px >= 0 && y >= 0 && px < box.width && y < box.height
                && all[size_t(y * box.width + px)]);
    return area;
}

std::string icons::FirstDifference(const std::vector<bool>& actual,
    const std::vector<bool>& expected, int width)
{
    if (actual.size() != expected.size())
        return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size());
    for (size_t i = 0; i < actual.size(); i++) {
        if (actual[i] != expected[i]) {
            std::ostringstream text;
            text << "(" << int(i) % width << ", " << int(i) / width << "): got "
                 << (actual[i] ? "covered" : "cut away");
            return text.str();
        }
    }
    return "";
}

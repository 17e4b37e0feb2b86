// The test's own view of the X server: window lookup, geometry, shape rectangles, properties,
// pixels, focus, a plain foreign window, and real input through XTest.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <xcb/xcb.h>

struct XBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const XBox&) const = default;
};

std::ostream& operator<<(std::ostream& out, const XBox& box);

class XClient {
public:
    // Connects to $DISPLAY; throws when it cannot.
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    xcb_connection_t* Connection() const { return fConnection; }
    xcb_window_t Root() const { return fRoot; }

    // The client window (the one our layer made) whose title is `title`, or 0.
    xcb_window_t FindWindow(const std::string& title);
    // Every window titled `title` (the layer's own, not a window manager's frames).
    std::vector<xcb_window_t> FindWindows(const std::string& title);
    bool IsViewable(xcb_window_t window);
    // Whether no window manager may manage the window (menus, the platform's stand-ins, some
    // managers' own frames).
    bool IsOverrideRedirect(xcb_window_t window);
    std::vector<xcb_window_t> Children(xcb_window_t window);
    // Position on the root and size of a window (its client area).
    XBox Geometry(xcb_window_t window);
    // The bounding shape's rectangles in window coordinates (one covering the window when it
    // has no shape).
    std::vector<XBox> ShapeRectangles(xcb_window_t window);
    // Where on the root the window takes the pointer, as a box: its geometry, or the extents of
    // its input shape when it has one (under XWayland the platform's frameless windows change
    // within a larger X window).
    XBox InputBox(xcb_window_t window);
    bool IsShaped(xcb_window_t window);
    // The window's depth: 32 for a visual with alpha, 24 for the screen's own.
    int Depth(xcb_window_t window);
    // 0x00RRGGBB at a root position.
    uint32_t PixelAt(int x, int y);
    // An area of the root, 0x00RRGGBB row by row (empty when it cannot be read).
    std::vector<uint32_t> Pixels(int x, int y, int width, int height);
    // The area once it has not changed for `quiet` (for benchmarks: settled screens).
    std::vector<uint32_t> SettledPixels(int x, int y, int width, int height,
        std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
    std::vector<xcb_atom_t> AtomList(xcb_window_t window, const char* property);
    // Whether the window's atom list `property` holds the atom named `name`.
    bool HasAtom(xcb_window_t window, const char* property, const char* name);
    // The windows the window manager lists as managed (the root's _NET_CLIENT_LIST).
    std::vector<xcb_window_t> ClientList();
    bool Cardinal(xcb_window_t window, const char* property, uint32_t* value);
    xcb_atom_t Atom(const char* name);
    // A text property as it stands ("" when unset).
    std::string StringProperty(xcb_window_t window, xcb_atom_t property);
    // _NET_WM_NAME, else WM_NAME.
    std::string Title(xcb_window_t window);
    // The primary monitor's box on the root (RandR monitors), or the whole screen when RandR
    // names none primary.
    XBox PrimaryMonitor();
    // The stacking order of the root's children that can show something (input-only windows,
    // such as the ones under windows clipped to a picture, are left out), bottom first.
    std::vector<xcb_window_t> Stacking();
    // The top-level frame (child of the root) that holds `window`.
    xcb_window_t TopLevel(xcb_window_t window);
    // The child of the root X has the pointer in (0: the root itself).
    xcb_window_t PointerChild();

    // An EWMH request to the window manager (a client message to the root) about `window`.
    void SendWindowManagerRequest(xcb_window_t window, const char* type, uint32_t d0,
        uint32_t d1 = 0);

    // The window manager's close request (WM_DELETE_WINDOW), sent straight to the window.
    void SendDeleteWindow(xcb_window_t window);
    // A plain mapped window of another program, for focus tests, or as a desktop of a known
    // colour (0xRRGGBB) under our windows.
    xcb_window_t CreatePlainWindow(int x, int y, int width, int height, uint32_t color = 0xFFFFFF);
    // The desktop's background as a desktop program shows it where the root shows nothing
    // (XWayland under mutter): a window of the screen's size and colour typed as the desktop,
    // which the manager keeps below every other.
    xcb_window_t CreateDesktopWindow(uint32_t color);
    // The desktop's background as desktops set it: a pixmap of the colour (0xRRGGBB) on the
    // root, published in _XROOTPMAP_ID and ESETROOT_PMAP_ID when `publish`, else the root's
    // background colour alone (as xsetroot -solid sets it). The pixmap lives as long as this
    // client.
    void SetDesktopBackground(uint32_t color, bool publish = true);
    void SetFocus(xcb_window_t window);
    xcb_window_t Focus();

    // Real input through XTest.
    void MovePointer(int x, int y);
    void Press(int button);
    void Release(int button);
    void Click(int button);
    void Key(uint8_t keycode);
    uint8_t KeycodeOf(uint32_t keysym);

    void Flush();
    // Waits until the server has handled everything this client sent.
    void Sync();

private:
    void Collect(xcb_window_t window, std::vector<xcb_window_t>* out);
    // A mapped input-output window titled "foreign", of the manager's type `type` when given.
    xcb_window_t _CreateWindow(int x, int y, int width, int height, uint32_t color,
        const char* type);
    // A property of 32-bit values of type `type` (empty when it has another type or none).
    std::vector<uint32_t> _List(xcb_window_t window, const char* property, xcb_atom_t type);

    xcb_connection_t* fConnection;
    xcb_window_t fRoot;
    xcb_screen_t* fScreen;
};

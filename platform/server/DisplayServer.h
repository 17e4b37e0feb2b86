// The display server's shared state: the main screen's copy, the list of native windows for
// broadcasts, and the current workspace from EWMH.
#pragma once

#include <interface/GraphicsDefs.h>
#include <interface/Rect.h>

namespace BPrivate {

class NativeWindow;
class ServerWindow;

// The main screen (the primary monitor) as last reported, its top-left at (0, 0), readable
// from any thread without waiting for the main thread (the first call before the server
// started fetches it once). False when there is no display.
bool MainScreen(BRect* frame, color_space* space);

// The primary monitor's top-left on the X root: the origin of every screen position the
// platform reports or takes (window frames, "screen_where", pop-up menus). Any thread.
void ScreenOrigin(int32* x, int32* y);

namespace DisplayServer {

// Main thread: starts watching the screen and the workspaces (once), registers a window for
// B_SCREEN_CHANGED and B_WORKSPACE_ACTIVATED, or removes it.
void Register(ServerWindow* window);
void Unregister(ServerWindow* window);

// Main thread: which native window owns an X window, for the crossings read from X (0 forgets).
void SetNativeId(NativeWindow* window, uint32 xid);
// Main thread: which native window an input underlay serves (0 forgets).
void SetUnderlayId(NativeWindow* window, uint32 xid);
// Main thread: which native window a stand-in serves (0 forgets).
void SetStandInId(NativeWindow* window, uint32 xid);

// Main thread: every native window of ours but `except` repaints what it shows of the root area
// (x, y, width, height), which `except` has just left.
void RepaintUncovered(const NativeWindow* except, int32 x, int32 y, int32 width, int32 height);

// Waits until the server has applied every command posted before the call and the X server
// has handled them. Never call it holding a window's lock: the main thread may be waiting for
// that very lock (application code on the main thread locks windows).
void Sync();

// The current EWMH desktop (0 without a window manager). Main thread.
int32 CurrentWorkspace();
// Main thread, as the application ends: forgets what was watched through its QApplication, so
// the next application of the process starts watching anew on its own.
void Stop();

}  // namespace DisplayServer

}  // namespace BPrivate

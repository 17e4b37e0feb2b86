#!/usr/bin/python3
"""Screenshots of a row of real theme icons in this dock and, beside it, in Plank.

Five theme icons (Adwaita's and hicolor's 256-pixel PNGs, a 48-pixel emblem, Debian's SVG) at 100
pixels on a fresh Xvfb 1024x768 whose desktop background is #3A6EA5 (a published root pixmap),
without and with xcompmgr; the middle icon is hovered to grow to 150. Each picture shows the
row at rest above and grown below, this dock on the left and Plank on the right (Debian's
package, for the picture only). This dock's rows come from icon_fidelity_bench --shots.

Usage: bench/dock_shots.py --bench build/bench/icon_fidelity_bench --out docs/images
"""
import argparse
import os
import shutil
import subprocess
import tempfile
import time

from Xlib import X, Xatom, display as xdisplay
from Xlib.ext import xtest

from dock_compare import start_xvfb

ICONS = [
    "/usr/share/icons/Adwaita/256x256/mimetypes/x-package-repository.png",
    "/usr/share/icons/desktop-base/scalable/emblems/emblem-debian.svg",
    "/usr/share/icons/Adwaita/48x48/legacy/emblem-important.png",
    "/usr/share/icons/Adwaita/256x256/places/user-trash.png",
    "/usr/share/icons/Adwaita/256x256/status/user-trash-full.png",
]
DESKTOP = 0x3A6EA5
# The rows of the bottom of the screen that icon_fidelity_bench shoots (it takes the middle 624
# columns); Plank spaces its icons wider, so it is shot across the whole screen.
LEFT, TOP, WIDTH, HEIGHT = 0, 580, 1024, 188


def set_background(x):
    """The desktop's colour as desktops set it: a root pixmap named in _XROOTPMAP_ID."""
    screen = x.screen()
    root = screen.root
    pixmap = root.create_pixmap(screen.width_in_pixels, screen.height_in_pixels,
                                screen.root_depth)
    gc = pixmap.create_gc(foreground=DESKTOP)
    pixmap.fill_rectangle(gc, 0, 0, screen.width_in_pixels, screen.height_in_pixels)
    root.change_attributes(background_pixmap=pixmap)
    for name in ("_XROOTPMAP_ID", "ESETROOT_PMAP_ID"):
        root.change_property(x.intern_atom(name), Xatom.PIXMAP, 32, [pixmap.id])
    root.clear_area()
    x.sync()


def pixels(x):
    return x.screen().root.get_image(LEFT, TOP, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF).data


def settled(x, quiet=0.6, limit=20):
    """The area once it has not changed for `quiet` seconds."""
    deadline = time.monotonic() + limit
    last, since = pixels(x), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = pixels(x)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            break
    return last


def shoot(display, path):
    subprocess.run(["import", "-display", display, "-window", "root", "-crop",
                    f"{WIDTH}x{HEIGHT}+{LEFT}+{TOP}", "+repage", path], check=True)


def write_plank_home(home):
    config = os.path.join(home, ".config")
    apps = os.path.join(home, ".local", "share", "applications")
    launchers = os.path.join(config, "plank", "dock1", "launchers")
    os.makedirs(apps)
    os.makedirs(launchers)
    items = []
    for i, icon in enumerate(ICONS):
        entry = os.path.join(apps, f"icon{i}.desktop")
        with open(entry, "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=icon{i}\nExec=true\nIcon={icon}\n")
        with open(os.path.join(launchers, f"icon{i}.dockitem"), "w") as f:
            f.write(f"[PlankDockItemPreferences]\nLauncher=file://{entry}\n")
        items.append(f"'icon{i}.dockitem'")
    keyfile = os.path.join(config, "glib-2.0", "settings")
    os.makedirs(keyfile)
    with open(os.path.join(keyfile, "keyfile"), "w") as f:
        f.write("[net/launchpad/plank/docks/dock1]\nicon-size=100\nzoom-enabled=true\n"
                f"zoom-percent=150\nhide-mode='none'\ndock-items=[{', '.join(items)}]\n")


def plank_row(composited, path):
    home = tempfile.mkdtemp(prefix="dock-shots-")
    server, display = start_xvfb(1024, 768)
    processes = []
    try:
        write_plank_home(home)
        runtime = os.path.join(home, "run")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, DISPLAY=display, HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_RUNTIME_DIR=runtime, GSETTINGS_BACKEND="keyfile")
        env.pop("WAYLAND_DISPLAY", None)
        x = xdisplay.Display(display)
        set_background(x)
        xtest.fake_input(x, X.MotionNotify, x=900, y=100)
        x.sync()
        if composited:
            processes.append(subprocess.Popen(["xcompmgr"], env=env))
            owner = x.intern_atom("_NET_WM_CM_S0")
            while x.get_selection_owner(owner) == X.NONE:
                time.sleep(0.02)
        processes.append(subprocess.Popen(["dbus-run-session", "--", "plank"], env=env,
                                          stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL))
        desktop = pixels(x)
        while pixels(x) == desktop:
            time.sleep(0.05)
        settled(x)
        shoot(display, path + ".rest.png")
        # Onto the middle icon, which Plank centres on the screen at the bottom.
        for y in (740, 700):
            xtest.fake_input(x, X.MotionNotify, x=512, y=y)
            x.sync()
            time.sleep(0.1)
        settled(x)
        shoot(display, path + ".grown.png")
        subprocess.run(["convert", path + ".rest.png", path + ".grown.png", "-append", path],
                       check=True)
    finally:
        for process in reversed(processes):
            process.terminate()
            process.wait()
        server.terminate()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True, help="icon_fidelity_bench of this build")
    parser.add_argument("--out", required=True, help="folder for the pictures")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dock-shots-")
    try:
        subprocess.run([args.bench, "--compositor", "xcompmgr", "--shots", work], check=True,
                       stdout=subprocess.DEVNULL)
        for kind, composited in (("plain", False), ("composited", True)):
            plank = os.path.join(work, f"plank-{kind}.png")
            plank_row(composited, plank)
            subprocess.run(["convert", os.path.join(work, f"row-{kind}.png"), "-size",
                            f"8x{2 * HEIGHT}", "xc:white", plank, "+append",
                            os.path.join(args.out, f"icon-row-{kind}-vovureru-plank.png")],
                           check=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

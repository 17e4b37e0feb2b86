#!/usr/bin/python3
"""The dock's costs as a user meets them, beside another dock's when one is installed.

Runs the real binary (and, where `plank` is on PATH, Plank with the same icons), one after the
other in every repetition, each on a fresh Xvfb 1280x1024 with openbox and a session bus, in a temporary home with N shortcuts whose
images are 151x151 PNGs with alpha, one file and colour per shortcut as in a real row. Prints one table: start-up until every window is mapped, CPU
from exec until settled, peak memory at 10 s, threads, idle CPU of the dock and of the X server
and the dock's wake-ups (by schedstat, 10 s in every repetition), and CPU while the pointer sweeps
the row; medians over the repetitions (peak memory, threads and the sweep: the first one), with
ratios.

With --bare, build/bench/bare_windows runs beside them: it makes the windows the dock makes for
N icons, with the same hints, every property set before the map, maps them all at once and does
nothing else, so its start-up is what the window manager alone costs for the dock's windows.

Usage: bench/dock_compare.py [--binary build/vovureru ...] [--icons 1,20,100] [--reps 10] [--bare]
(several --binary options compare builds side by side, each with its ratio to Plank's)
"""
import argparse
import glob
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

from Xlib import X, display as xdisplay
from Xlib.ext import xtest

TICK = os.sysconf("SC_CLK_TCK")
WIDTH, HEIGHT = 1280, 1024


def cpu_seconds(pid):
    """User plus system CPU time of a process so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def scheduled(pid):
    """Per thread: nanoseconds on a CPU and times scheduled in so far (schedstat: exact, where
    /proc/PID/stat counts whole clock ticks)."""
    tasks = {}
    for task in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(task) as f:
                fields = f.read().split()
            tasks[task] = (int(fields[0]), int(fields[2]))
        except (OSError, IndexError, ValueError):
            pass  # a thread that ended meanwhile
    return tasks


def scheduled_between(before, after):
    """Nanoseconds on a CPU and times scheduled in between two `scheduled` readings, over the
    threads in both (a thread that ended takes its count with it)."""
    common = before.keys() & after.keys()
    return (sum(after[t][0] - before[t][0] for t in common),
            sum(after[t][1] - before[t][1] for t in common))


def status_field(pid, name):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def flattened_settings(icon_size, expanded, shortcuts):
    """The dock's settings file: one flattened message (docs/flattened-message.md)."""
    def field(kind, name, item):
        name = name.encode()
        return (struct.pack("<IBH", kind, 1, len(name)) + name
                + struct.pack("<II", 1, len(item)) + item)

    def string(text):
        return text.encode() + b"\0"

    int32, boolean, text = 0x4C4F4E47, 0x424F4F4C, 0x43535452  # 'LONG', 'BOOL', 'CSTR'
    fields = [
        field(int32, "icon_size", struct.pack("<i", icon_size)),
        field(int32, "exp_icon_size", struct.pack("<i", expanded)),
        field(boolean, "front_window", b"\1"),
        field(text, "derniers_raccourcis", string("/boot/home")),
        field(text, "derniers_icones", string("/boot/home")),
        field(int32, "icon_number", struct.pack("<i", len(shortcuts))),
    ]
    for i, (target, image) in enumerate(shortcuts):
        fields.append(field(text, f"shortcut_{i}", string(target)))
        fields.append(field(text, f"icon_{i}", string(image)))
    body = b"".join(fields)
    return b"VMSG" + struct.pack("<HHIII", 1, 0, 0, len(fields), len(body)) + body


def start_announcing(command, env=None):
    """Starts `command`, in which "{fd}" stands for a pipe on which it writes one line once it
    is ready: its process and that line."""
    read, write = os.pipe()
    process = subprocess.Popen([part.format(fd=write) for part in command], pass_fds=[write],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    line = b""
    while not line.endswith(b"\n"):
        chunk = os.read(read, 256)
        if not chunk:
            raise RuntimeError(f"{command[0]} did not start")
        line += chunk
    os.close(read)
    return process, line.decode().strip()


def start_xvfb(width, height):
    """A private Xvfb at width x height x 24: its process and its display name."""
    # -noreset: a server that resets when its last client leaves drops one connecting meanwhile.
    server, number = start_announcing(["Xvfb", "-displayfd", "{fd}", "-screen", "0",
                                       f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"])
    return server, ":" + number


def start_session_bus(env):
    """A private session bus: its process and its address."""
    return start_announcing(["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], env)


class Desktop:
    """A private Xvfb with openbox, and a home with N shortcuts for both docks."""

    def __init__(self, icons):
        self.home = tempfile.mkdtemp(prefix="dock-compare-")
        runtime = os.path.join(self.home, "run")
        os.mkdir(runtime, 0o700)
        targets, images = [], []
        for i in range(icons):
            target = os.path.join(self.home, f"target{i}")
            os.mkdir(target)
            targets.append(target)
            image = os.path.join(self.home, f"icon{i}.png")
            colour = "#%02x60c0" % (i * 37 % 256)
            subprocess.run(["convert", "-size", "151x151", "xc:none", "-fill", colour,
                            "-draw", "circle 75,75 75,8", image], check=True)
            images.append(image)
        self._write_vovureru(targets, images)
        self._write_plank(targets, images)
        self.xvfb, self.display = start_xvfb(WIDTH, HEIGHT)
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_RUNTIME_DIR=runtime)
        self.env.pop("WAYLAND_DISPLAY", None)
        # A desktop session has its bus: without one each dock's toolkit would start one for
        # itself (dbus-launch) and wait for it.
        self.bus, self.env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(self.env)
        self.x = xdisplay.Display(self.display)
        self.root = self.x.screen().root
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # openbox manages windows once a probe window mapped now shows in its client list.
        probe = self.root.create_window(0, 0, 10, 10, 0, X.CopyFromParent)
        probe.map()
        clients = self.x.intern_atom("_NET_CLIENT_LIST")
        while True:
            prop = self.root.get_full_property(clients, X.AnyPropertyType)
            if prop is not None and probe.id in prop.value:
                break
            time.sleep(0.01)
        probe.destroy()
        self.x.sync()

    def _write_vovureru(self, targets, images):
        folder = os.path.join(self.home, ".config", "Vovureru")
        os.makedirs(folder)
        with open(os.path.join(folder, "sysinit"), "wb") as f:
            f.write(flattened_settings(100, 150, list(zip(targets, images))))

    def _write_plank(self, targets, images):
        apps = os.path.join(self.home, ".local", "share", "applications")
        launchers = os.path.join(self.home, ".config", "plank", "dock1", "launchers")
        os.makedirs(apps)
        os.makedirs(launchers)
        for i, (target, image) in enumerate(zip(targets, images)):
            entry = os.path.join(apps, f"target{i}.desktop")
            with open(entry, "w") as f:
                f.write("[Desktop Entry]\nType=Application\nName=target%d\n"
                        "Exec=xdg-open %s\nIcon=%s\n" % (i, target, image))
            with open(os.path.join(launchers, f"target{i}.dockitem"), "w") as f:
                f.write("[PlankDockItemPreferences]\nLauncher=file://%s\n" % entry)

    def mapped_windows(self, pid, seen):
        """Mapped top-level windows whose _NET_WM_PID is pid. `seen` (a dict kept by the caller
        between calls) remembers each window's owner and whether it was seen mapped, so a poll
        asks the X server about new and still unmapped windows only: asking about every window
        at every poll kept the server busy with the poll while the dock mapped a hundred."""
        pid_atom = self.x.intern_atom("_NET_WM_PID")
        clients = self.x.intern_atom("_NET_CLIENT_LIST")
        prop = self.root.get_full_property(clients, X.AnyPropertyType)
        for wid in (prop.value if prop else []):
            if seen.get(wid, (None, False))[1]:
                continue
            window = self.x.create_resource_object("window", wid)
            try:
                if wid not in seen:
                    owner = window.get_full_property(pid_atom, X.AnyPropertyType)
                    seen[wid] = (owner.value[0] if owner else None, False)
                if seen[wid][0] == pid:
                    seen[wid] = (pid, window.get_attributes().map_state == X.IsViewable)
            except Exception:
                pass  # a window that went away between the list and the query
        return sum(1 for owner, mapped in seen.values() if owner == pid and mapped)

    def client_frames(self, pid):
        """(x, y, width, height) of the mapped top-level windows whose _NET_WM_PID is pid."""
        pid_atom = self.x.intern_atom("_NET_WM_PID")
        clients = self.x.intern_atom("_NET_CLIENT_LIST")
        prop = self.root.get_full_property(clients, X.AnyPropertyType)
        frames = []
        for wid in (prop.value if prop else []):
            window = self.x.create_resource_object("window", wid)
            try:
                owner = window.get_full_property(pid_atom, X.AnyPropertyType)
                if owner and owner.value[0] == pid \
                        and window.get_attributes().map_state == X.IsViewable:
                    g = window.get_geometry()
                    at = window.translate_coords(self.root, 0, 0)
                    frames.append((-at.x, -at.y, g.width, g.height))
            except Exception:
                pass  # a window that went away between the list and the query
        return frames

    def sweep(self, seconds, left, right, y, speed=600):
        """Moves the pointer back and forth from left to right at `speed` pixels a second."""
        step = 4
        end = time.monotonic() + seconds
        x, direction = left, 1
        while time.monotonic() < end:
            xtest.fake_input(self.x, X.MotionNotify, x=x, y=y)
            self.x.sync()
            x += direction * step
            if x <= left or x >= right:
                direction = -direction
            time.sleep(step / speed)

    def close(self):
        for process in (self.wm, self.bus, self.xvfb):
            process.terminate()
            process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def settle(pid, quiet=0.02, window=1.0, limit=60.0):
    """CPU seconds used when the process first spends a whole `window` under `quiet` of a core."""
    deadline = time.monotonic() + limit
    before = cpu_seconds(pid)
    while time.monotonic() < deadline:
        time.sleep(window)
        now = cpu_seconds(pid)
        if now - before < quiet * window:
            return before
        before = now
    return before


def run(dock, command, icons, desktop, expected, full):
    env = desktop.env
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    mapped = None
    seen = {}
    while time.monotonic() - start < 60:
        if desktop.mapped_windows(process.pid, seen) >= expected:
            mapped = time.monotonic() - start
            break
        time.sleep(0.002)
    result = {"mapped": mapped, "settled_cpu": settle(process.pid)}
    if full:
        time.sleep(max(0.0, 10 - (time.monotonic() - start)))
        result["peak"] = status_field(process.pid, "VmHWM") / 1024
        result["threads"] = status_field(process.pid, "Threads")
    else:
        time.sleep(1)
    # At rest in every repetition: one 10 s sample moves with whatever else the machine does.
    dock_before, x_before = scheduled(process.pid), scheduled(desktop.xvfb.pid)
    time.sleep(10)
    dock_ns, dock_slices = scheduled_between(dock_before, scheduled(process.pid))
    x_ns, _ = scheduled_between(x_before, scheduled(desktop.xvfb.pid))
    result["idle"] = dock_ns / 10 / 1e7
    result["idle_x"] = x_ns / 10 / 1e7
    result["idle_both"] = (dock_ns + x_ns) / 10 / 1e7
    result["wakeups"] = dock_slices / 10
    if full:
        # The row: the dock's windows right of the bar (which ends before x = 80), clipped to
        # the screen; the pointer runs through their middle.
        row = [f for f in desktop.client_frames(process.pid) if f[0] + f[2] > 80]
        left = max(0, min(f[0] for f in row))
        right = min(WIDTH - 1, max(f[0] + f[2] for f in row))
        y = max(f[1] + f[3] // 2 for f in row)
        dock_before = cpu_seconds(process.pid)
        desktop.sweep(20, left, right, y)
        result["sweep"] = (cpu_seconds(process.pid) - dock_before) / 20 * 100
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    return result


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--binary", action="append")
    parser.add_argument("--icons", default="1,20,100")
    parser.add_argument("--reps", type=int, default=10)
    parser.add_argument("--bare", action="store_true")
    args = parser.parse_args()
    binaries = args.binary or [os.path.join(top, "build", "vovureru")]
    docks = [(b if len(binaries) > 1 else "vovureru", [b], lambda n: n + 1) for b in binaries]
    if args.bare:
        bare = os.path.join(top, "build", "bench", "bare_windows")
        if not os.access(bare, os.X_OK):
            sys.exit(f"{bare} is missing: build the bench folder first")
        docks.append(("bare windows", [bare, "{icons}"], lambda n: n + 1))
    plank = shutil.which("plank") is not None
    if plank:
        docks.append(("plank", ["plank"], lambda n: 1))
    counts = [int(n) for n in args.icons.split(",")]
    rows = {}
    for n in counts:
        # Each repetition runs every dock in turn, so that a change in the machine's load
        # between repetitions weighs on every column alike.
        results = {name: [] for name, _, _ in docks}
        for rep in range(args.reps):
            for name, command, expected in docks:
                desktop = Desktop(n)
                try:
                    results[name].append(run(name, [part.replace("{icons}", str(n))
                                                    for part in command],
                                             n, desktop, expected(n), rep == 0))
                finally:
                    desktop.close()
        for name, _, _ in docks:
            full = results[name][0]
            rows[(name, n)] = {
                "mapped": median([r["mapped"] for r in results[name]]) * 1000,
                "settled_cpu": median([r["settled_cpu"] for r in results[name]]) * 1000,
                **{k: median([r[k] for r in results[name]])
                   for k in ("idle", "idle_x", "idle_both", "wakeups")},
                **{k: full[k] for k in ("peak", "threads", "sweep")},
            }
            print(f"# {name} {n} icons: {rows[(name, n)]}", file=sys.stderr)
    names = [d[0] for d in docks]
    ratios = [name for name in names if name != "plank"] if plank else []
    print(f"| | icons | {' | '.join(names)} |" + "".join(f" {r} / plank |" for r in ratios))
    print("|---|---|" + "---|" * (len(names) + len(ratios)))
    metrics = [("start-up, exec to all windows mapped (ms)", "mapped", "%.0f"),
               ("CPU from exec to settled (ms)", "settled_cpu", "%.0f"),
               ("peak memory at 10 s (MiB)", "peak", "%.1f"),
               ("threads", "threads", "%d"),
               ("idle CPU, the dock (% of a core)", "idle", "%.3f"),
               ("idle CPU, the X server (% of a core)", "idle_x", "%.3f"),
               ("idle CPU, the dock and the X server (% of a core)", "idle_both", "%.3f"),
               ("idle, the dock's threads scheduled in (per s)", "wakeups", "%.0f"),
               ("CPU while the pointer sweeps the row (%)", "sweep", "%.2f")]
    for label, key, fmt in metrics:
        for n in counts:
            values = [rows[(name, n)][key] for name in names]
            cells = " | ".join(fmt % v for v in values)
            base = rows[("plank", n)][key] if plank else 0
            cells += "".join(" | " + ("%.2f" % (rows[(r, n)][key] / base) if base else "—")
                             for r in ratios)
            print(f"| {label} | {n} | {cells} |")

if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Where the time of start-up goes: the client's maps and the window manager's work, traced.

Runs each binary (and with --bare, build/bench/bare_windows) in turn in every repetition on the
desktop bench/dock_compare.py uses (Xvfb 1280x1024, openbox, N icons), with uprobes on libxcb's
xcb_map_window and on openbox's client_manage (entry and return), and prints per client, as
medians over the repetitions: exec to the first and the last map it sends, to the window
manager's last window managed and to all mapped (as dock_compare measures it); openbox's time in
client_manage per window, in five parts of the sequence of windows (what a window costs it
while the client still sends its windows, and after); and the CPU time of the X server and of
openbox from exec to all mapped. Needs root (perf probe, perf record -a).

Usage: bench/startup_trace.py --binary build/vovureru [--binary B ...] [--bare] [--icons 100]
[--reps 5]
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dock_compare  # noqa: E402

LIBXCB = "/usr/lib/x86_64-linux-gnu/libxcb.so.1"
PROBES = [(LIBXCB, "trace_map=xcb_map_window"),
          ("/usr/bin/openbox", "trace_manage=client_manage"),
          ("/usr/bin/openbox", "trace_managed=client_manage%return")]


def add_probes():
    """The probes' perf event names; removed again by remove_probes."""
    events = []
    for binary, probe in PROBES:
        out = subprocess.run(["perf", "probe", "-x", binary, "--add", probe],
                             capture_output=True, text=True)
        added = [line.split()[0] for line in out.stderr.splitlines()
                 if line.strip().startswith("probe_")]
        if out.returncode != 0 or not added:
            remove_probes(events)
            sys.exit(f"perf probe failed for {probe}: {out.stderr.strip()}")
        events += added
    return events


def remove_probes(events):
    for event in events:
        subprocess.run(["perf", "probe", "--del", event], capture_output=True)


def trace(command, icons, expected, events, data):
    desktop = dock_compare.Desktop(icons)
    try:
        record = subprocess.Popen(
            ["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-a", "-o", data]
            + [part for event in events for part in ("-e", event)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)  # perf is recording once its probes are armed
        x_cpu, wm_cpu = (dock_compare.cpu_seconds(desktop.xvfb.pid),
                         dock_compare.cpu_seconds(desktop.wm.pid))
        start = time.monotonic()
        process = subprocess.Popen(command, env=desktop.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        seen = {}
        while desktop.mapped_windows(process.pid, seen) < expected:
            time.sleep(0.002)
        mapped = time.monotonic() - start
        x_cpu = dock_compare.cpu_seconds(desktop.xvfb.pid) - x_cpu
        wm_cpu = dock_compare.cpu_seconds(desktop.wm.pid) - wm_cpu
        time.sleep(0.2)
        record.send_signal(signal.SIGINT)
        record.wait()
        os.killpg(process.pid, signal.SIGTERM)
        process.wait()
        wm = desktop.wm.pid
    finally:
        desktop.close()
    script = subprocess.run(["perf", "script", "-i", data, "-F", "pid,time,event"],
                            capture_output=True, text=True).stdout
    os.unlink(data)
    maps, entered, managed = [], [], []
    for line in script.splitlines():
        fields = line.split()
        pid, at, event = int(fields[0]), float(fields[1].rstrip(":")) - start, fields[2]
        if pid == process.pid and "trace_map" in event:
            maps.append(at)
        elif pid == wm and "trace_managed" in event:
            managed.append(at - entered[-1])
        elif pid == wm and "trace_manage" in event:
            entered.append(at)
    fifth = max(len(managed) // 5, 1)
    parts = [statistics.median(managed[i * fifth:(i + 1) * fifth]) * 1000
             for i in range(5) if managed[i * fifth:(i + 1) * fifth]]
    return {"first map": maps[0] * 1000 if maps else float("nan"),
            "last map": maps[-1] * 1000 if maps else float("nan"),
            "last managed": (entered[-1] + managed[-1]) * 1000 if managed else float("nan"),
            "all mapped": mapped * 1000, "parts": parts,
            "X CPU": x_cpu * 1000, "openbox CPU": wm_cpu * 1000}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--binary", action="append")
    parser.add_argument("--bare", action="store_true")
    parser.add_argument("--icons", type=int, default=100)
    parser.add_argument("--reps", type=int, default=5)
    args = parser.parse_args()
    clients = [(b, [b]) for b in args.binary or [os.path.join(top, "build", "vovureru")]]
    if args.bare:
        clients.append(("bare windows", [os.path.join(top, "build", "bench", "bare_windows"),
                                         str(args.icons)]))
    events = add_probes()
    results = {name: [] for name, _ in clients}
    try:
        for _ in range(args.reps):
            for name, command in clients:
                results[name].append(trace(command, args.icons, args.icons + 1, events,
                                           f"/tmp/startup-trace-{os.getpid()}.data"))
    finally:
        remove_probes(events)
    keys = ["first map", "last map", "last managed", "all mapped", "X CPU", "openbox CPU"]
    print(f"| {args.icons} icons (ms, medians of {args.reps}) | " + " | ".join(keys)
          + " | openbox per window, fifths of the windows |")
    print("|---" * (len(keys) + 2) + "|")
    for name, _ in clients:
        runs = results[name]
        cells = ["%.0f" % statistics.median(r[k] for r in runs) for k in keys]
        parts = " / ".join("%.1f" % statistics.median(r["parts"][i] for r in runs
                                                      if len(r["parts"]) > i)
                           for i in range(5))
        print(f"| {name} | " + " | ".join(cells) + f" | {parts} |")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The cost at rest of several builds of the dock, measured at the same time.

Each build runs on a desktop of its own (a fresh Xvfb with openbox, a home with N shortcuts, as
in bench/dock_compare.py); once all have settled, the dock's and its X server's CPU time and the
dock's context switches are read over the same seconds, so whatever else the machine does falls
on every build alike. Prints, per number of icons, each run's ratio of every build to the first
(dock + X server) and the medians; and per build, the context switches per pulse of a window
thread (each pulse should wake its thread once) and the threads scheduled in per second.

Usage: bench/idle_side_by_side.py --binary before/vovureru --binary build/vovureru
       [--icons 20,100,200] [--runs 5] [--seconds 20]
"""
import argparse
import glob
import os
import signal
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dock_compare import Desktop, scheduled, scheduled_between, settle  # noqa: E402

PULSES_PER_SECOND = 2  # the icons' pulse rate, 500 ms


def switches(pid):
    """Per thread: (name, voluntary + involuntary context switches so far)."""
    counts = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(os.path.join(task, "comm")) as f:
                name = f.read().strip()
            total = 0
            with open(os.path.join(task, "status")) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
            counts[task] = (name, total)
        except (OSError, ValueError):
            pass  # a thread that ended meanwhile
    return counts


class Dock:
    """One build on its own desktop, started and settled."""

    def __init__(self, binary, icons):
        self.desktop = Desktop(icons)
        self.process = subprocess.Popen([binary], env=self.desktop.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        seen = {}
        deadline = time.monotonic() + 60
        while self.desktop.mapped_windows(self.process.pid, seen) < icons + 1:
            if time.monotonic() > deadline:
                raise RuntimeError(f"{binary}: not all windows mapped")
            time.sleep(0.01)

    def settle(self):
        settle(self.process.pid)

    def begin(self):
        self.dock = scheduled(self.process.pid)
        self.x = scheduled(self.desktop.xvfb.pid)
        self.switches = switches(self.process.pid)

    def end(self, seconds):
        dock_ns, slices = scheduled_between(self.dock, scheduled(self.process.pid))
        x_ns, _ = scheduled_between(self.x, scheduled(self.desktop.xvfb.pid))
        after = switches(self.process.pid)
        # Window threads are the ones that switched about as often as they pulsed; the others
        # (the main thread, Qt's and the bus's) hardly switch at rest.
        per_pulse = [(after[t][1] - self.switches[t][1]) / (seconds * PULSES_PER_SECOND)
                     for t in after.keys() & self.switches.keys()]
        window = [p for p in per_pulse if p >= 0.5]
        return {"dock": dock_ns / seconds / 1e7, "x": x_ns / seconds / 1e7,
                "both": (dock_ns + x_ns) / seconds / 1e7, "slices": slices / seconds,
                "per_pulse": statistics.mean(window) if window else 0.0,
                "window_threads": len(window)}

    def close(self):
        os.killpg(self.process.pid, signal.SIGTERM)
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.desktop.close()


def measure(binaries, icons, seconds):
    docks = []
    try:
        for binary in binaries:
            docks.append(Dock(binary, icons))
        settlers = [threading.Thread(target=d.settle) for d in docks]
        for t in settlers:
            t.start()
        for t in settlers:
            t.join()
        time.sleep(1)
        for d in docks:
            d.begin()
        time.sleep(seconds)
        return [d.end(seconds) for d in docks]
    finally:
        for d in docks:
            d.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", action="append", required=True)
    parser.add_argument("--icons", default="20,100,200")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    names = args.binary
    print(f"| icons | run | {' | '.join(names)} |" + "".join(f" {n} / first |" for n in names[1:]))
    print("|---|---|" + "---|" * (2 * len(names) - 1))
    summary = []
    for icons in [int(n) for n in args.icons.split(",")]:
        runs = []
        for run in range(args.runs):
            # Each build takes each desktop slot in turn: the first desktop made is not
            # favoured.
            order = names[run % len(names):] + names[:run % len(names)]
            result = dict(zip(order, measure(order, icons, args.seconds)))
            runs.append(result)
            cells = " | ".join("%.3f" % result[n]["both"] for n in names)
            ratios = "".join(" | %.3f" % (result[n]["both"] / result[names[0]]["both"])
                             for n in names[1:])
            print(f"| {icons} | {run + 1} | {cells}{ratios} |", flush=True)
        summary.append((icons, runs))
    print()
    print("| icons | build | dock + X (%) | dock (%) | X (%) | ratio to first (median, range) "
          "| switches per pulse, window thread | scheduled in (per s) |")
    print("|---|---|---|---|---|---|---|---|")
    for icons, runs in summary:
        for n in names:
            def med(key):
                return statistics.median(r[n][key] for r in runs)
            ratios = [r[n]["both"] / r[names[0]]["both"] for r in runs]
            print(f"| {icons} | {n} | {med('both'):.3f} | {med('dock'):.3f} | {med('x'):.3f} "
                  f"| {statistics.median(ratios):.3f} ({min(ratios):.3f}-{max(ratios):.3f}) "
                  f"| {med('per_pulse'):.2f} | {med('slices'):.0f} |")


if __name__ == "__main__":
    main()

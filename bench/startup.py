#!/usr/bin/env python3
"""Start-up benchmark: time from process start to the main window's first show, and the resident
memory 10 s later, for the launcher (fresh home, splash off) against the smallest Qt Widgets window
(build/bench/emptywindow), both measured the same way on one private Xvfb display in the same run.

    scripts/build && bench/startup.py [--runs 5] [--settle 10] [--no-gl]

--no-gl keeps Qt from loading the X server's OpenGL integration (on a software-rendered X server
that maps Mesa's LLVM, about 44 MiB of every Qt window's resident memory, the launcher's or not).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("VARN_BUILD_DIR", os.path.join(ROOT, "build"))
LAUNCHER = os.path.join(BUILD, "src", "program", "VarnLauncher")
REFERENCE = os.path.join(BUILD, "bench", "emptywindow")
# Goals, as ratios to the empty window measured the same way in the same run.
TIME_GOAL = 1.5
MEMORY_GOAL = 1.25


def start_display():
    """A private Xvfb display; returns (process, DISPLAY)."""
    for number in range(90, 120):
        if os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        if xvfb.poll() is None:
            return xvfb, f":{number}"
    sys.exit("startup: no free X display")


NO_GL = False


def environment(display, home):
    env = dict(os.environ)
    if NO_GL:
        env["QT_XCB_GL_INTEGRATION"] = "none"
    env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "HOME": home,
                "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_RUNTIME_DIR": home,
                "DOSK_SHOW_DEBUG": "1", "DOSK_ENDPOINTS": "", "LC_ALL": "C.UTF-8"})
    env.pop("VOKLAUNCHER_DEBUG", None)
    return env


def fresh_home():
    home = tempfile.mkdtemp(prefix="varn-startup-")
    os.chmod(home, 0o700)
    config = os.path.join(home, ".config", "VarnLauncher", "VarnLauncher")
    os.makedirs(config)
    with open(os.path.join(config, "config.json"), "w") as f:
        json.dump({"splashAnim": False, "gameDir": os.path.join(home, ".minecraft")}, f)
    return home


def resident_kib(pid):
    """VmRSS and its private part RssAnon (heap and stacks, without shared libraries and fonts), KiB."""
    figures = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key = line.split(":")[0]
            if key in ("VmRSS", "RssAnon"):
                figures[key] = int(line.split()[1])
    return figures


def one_run(program, display, settle):
    """Seconds to the first "[show]" line, and VmRSS (KiB) settle seconds later (0 when not asked)."""
    home = fresh_home()
    try:
        began = time.monotonic()
        process = subprocess.Popen([program], env=environment(display, home), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        for raw in process.stderr:
            if raw.startswith(b"[show]"):
                break
        else:
            sys.exit(f"startup: {program} ended before its window showed")
        shown = time.monotonic() - began
        rss = {}
        if settle:
            time.sleep(settle)
            rss = resident_kib(process.pid)
        process.kill()
        process.wait()
        return shown, rss
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=10.0)
    parser.add_argument("--no-gl", action="store_true")
    args = parser.parse_args()
    global NO_GL
    NO_GL = args.no_gl
    for program in (LAUNCHER, REFERENCE):
        if not os.access(program, os.X_OK):
            sys.exit(f"startup: {program} is missing; run scripts/build first")

    xvfb, display = start_display()
    try:
        one_run(LAUNCHER, display, 0)  # warm-up: fonts and libraries into the page cache
        one_run(REFERENCE, display, 0)
        times = {"launcher": [], "emptywindow": []}
        for _ in range(args.runs):
            times["launcher"].append(one_run(LAUNCHER, display, 0)[0])
            times["emptywindow"].append(one_run(REFERENCE, display, 0)[0])
        memory = {"launcher": one_run(LAUNCHER, display, args.settle)[1],
                  "emptywindow": one_run(REFERENCE, display, args.settle)[1]}
    finally:
        xvfb.kill()

    for name, values in times.items():
        print(f"{name:12s} to first show: " + " ".join(f"{v:.3f}" for v in values) +
              f" s  median {statistics.median(values):.3f} s")
    ratio = statistics.median(times["launcher"]) / statistics.median(times["emptywindow"])
    print(f"time ratio launcher / emptywindow: {ratio:.2f}x (goal: at most {TIME_GOAL}x)")
    for name, kib in memory.items():
        print(f"{name:12s} {args.settle:.0f} s after the window showed: VmRSS {kib['VmRSS'] / 1024:.1f} MiB, "
              f"RssAnon {kib['RssAnon'] / 1024:.1f} MiB")
    memory_ratio = memory["launcher"]["VmRSS"] / memory["emptywindow"]["VmRSS"]
    print(f"memory ratio launcher / emptywindow (VmRSS): {memory_ratio:.2f}x (goal: at most {MEMORY_GOAL}x)")

if __name__ == "__main__":
    main()

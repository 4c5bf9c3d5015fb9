#!/usr/bin/env python3
"""What the program costs at rest: the CPU time of the real program (all its threads)
over 10 seconds while nobody touches it, on every tab, with two 12-megapixel pictures
loaded through the real file dialog; then how long the process lives on after its
window is closed with both pictures loaded and the Blend view zoomed in.

Usage: idle_cpu.py PATH/TO/tessarine PATH/TO/tessarine-sample-board [--seconds N]

Runs in $DISPLAY (scripts/bench provides a virtual X server) and drives the program
with the end-to-end test's helpers. Prints one line per state, as a percentage of one
core, and the time from the close request to the process's end.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import run_e2e as e2e  # noqa: E402

# Long enough for a toast (3 s) to have gone and the last changed frame to be shown.
SETTLE_SECONDS = 4.0


def cpu_seconds(pid):
    """User plus system time of the process and all its threads so far."""
    with open(f"/proc/{pid}/stat") as f:
        # The command name may hold spaces; the fields after it are fixed.
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def measure(app, what, seconds):
    app.move(*e2e.NEUTRAL)
    time.sleep(SETTLE_SECONDS)
    start_cpu, start = cpu_seconds(app.proc.pid), time.monotonic()
    time.sleep(seconds)
    used = cpu_seconds(app.proc.pid) - start_cpu
    share = 100.0 * used / (time.monotonic() - start)
    print(f"idle CPU  {what:<34} {share:5.1f} % of one core", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("sample_board")
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    workdir = tempfile.mkdtemp(prefix="tessarine idle ")
    system = e2e.LinuxSystem()
    try:
        folder = os.path.join(workdir, "pair")
        subprocess.run([args.sample_board, "--size", "4000x3000", folder], check=True, capture_output=True)
        with e2e.running_app(system, os.path.abspath(args.binary), workdir, None) as app:
            measure(app, "Image A, nothing loaded", args.seconds)
            e2e.choose_file(app, system, os.path.join(folder, "board-top.jpg"))
            e2e.expect_pixels(app, [(e2e.TOAST_PIXEL, e2e.TOAST, 1)], "picture A loaded", timeout=30)
            app.click(*e2e.TAB_CENTRES["Image B"])
            e2e.choose_file(app, system, os.path.join(folder, "board-bottom.jpg"))
            e2e.expect_pixels(app, [(e2e.TOAST_PIXEL, e2e.TOAST, 1)], "picture B loaded", timeout=30)
            measure(app, "Image B, 12 MP picture", args.seconds)
            app.click(*e2e.TAB_CENTRES["Image A"])
            measure(app, "Image A, 12 MP picture", args.seconds)
            app.click(*e2e.TAB_CENTRES["Blend"])
            measure(app, "Blend, 100%", args.seconds)
            # Zoomed in, the view is rendered from the full-resolution pictures. The
            # program reads the wheel with the mouse position of its frame: let it see
            # the mouse over the view first.
            app.move(640, 460)
            time.sleep(0.5)
            for _ in range(8):
                e2e.xdotool("click", "4")
            measure(app, "Blend, zoomed in", args.seconds)
            closed = time.monotonic()
            app.close()
            if app.proc.wait(timeout=15) != 0:
                raise e2e.E2EFailure(f"exit status {app.proc.returncode} after the close request")
            print(f"closing   process ended {1000 * (time.monotonic() - closed):.0f} ms after the close request",
                  flush=True)
    except e2e.E2EFailure as failure:
        print(f"idle CPU: FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

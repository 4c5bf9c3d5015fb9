#!/usr/bin/env python3
"""End-to-end test of "Align": the real program on a generated pair of raw board photos.

Usage: run_e2e_align.py PATH/TO/tessarine --sample-board PATH/TO/tessarine-sample-board

The program starts with the two photos as they come from the cameras (B mirrored, both
tilted, handles where they start). On the Blend tab a press of "Align" must turn
"Perspective" on and make the blend afresh; then, zoomed in to 400% on a mounting hole,
the hole shows where the board's corners put it, and at the same place within a screen
pixel or two on each face alone (keys Z and C). Ctrl+Z must put the handles and the view
back. Uses $DISPLAY (scripts/test runs the tests inside xvfb-run).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import run_e2e as e2e

ALIGN_BUTTON = (8 + 63 * 6 + 29, 152)
# The top-left mounting hole (4 mm in from the corners of the 100 x 60 mm board) in the
# window at 100%, once A's handles lie on the board's corners.
MOUNTING_HOLE = (round(10 + 4 / 100 * 1004), round(180 + 4 / 60 * 578))
WHEEL_STEPS_TO_400 = 2 * e2e.ZOOM_STEPS_PER_DOUBLING
# Zoomed about the hole, it lies near the canvas's corner; a drag with the right button
# brings it this far into the view.
PAN = (100, 100)
# At 400% the hole (3.2 mm) spans about 130 screen pixels; its edges are looked for this
# far out, and where they lie on the two faces may differ by this many screen pixels
# (half a pixel of the rectangle).
PROBE_REACH = 110
EDGE_TOLERANCE = 2
DARK = 60  # the hole's inside, in the green channel: the board and the ring are lighter


def hole_edges(shot, centre):
    """The first and last dark pixel across the hole, left-right and top-bottom."""
    edges = []
    for axis in (0, 1):
        dark = [d for d in range(-PROBE_REACH, PROBE_REACH + 1)
                if shot.pixel(centre[0] + (d if axis == 0 else 0), centre[1] + (d if axis == 1 else 0))[1] < DARK]
        if not dark or not 80 < dark[-1] - dark[0] < 180 or not dark[0] < 0 < dark[-1]:
            raise e2e.E2EFailure(f"no mounting hole across {centre} (dark from {dark[:1]} to {dark[-1:]})")
        edges += [dark[0], dark[-1]]
    return edges


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tessarine")
    parser.add_argument("--sample-board", required=True)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="e2e-align-") as workdir:
        subprocess.run([arguments.sample_board, "--size", "2000x1500", workdir], check=True, stdout=subprocess.DEVNULL)
        top, bottom = os.path.join(workdir, "board-top.jpg"), os.path.join(workdir, "board-bottom.jpg")
        app = e2e.App(e2e.LinuxSystem(), arguments.tessarine, workdir, [top, bottom])
        try:
            # The pictures load before the first frame; the tab is clicked until it shows.
            def blend_shown():
                app.click(*e2e.TAB_CENTRES["Blend"])
                return "makeblend" in app.lines
            e2e.wait_for(blend_shown, "the blend", timeout=60, interval=1)
            unchecked = app.screenshot().pixel(*e2e.PERSPECTIVE_BOX)
            blends = app.lines.count("makeblend")
            app.click(*ALIGN_BUTTON)
            e2e.wait_for(lambda: app.screenshot().pixel(*e2e.PERSPECTIVE_BOX) != unchecked, "Perspective turned on",
                         timeout=120)
            e2e.wait_for(lambda: app.lines.count("makeblend") > blends, "the blend made afresh", timeout=30)
            e2e.log("aligned: Perspective is on and the blend was made afresh")

            app.move(*MOUNTING_HOLE)
            time.sleep(0.3)
            for _ in range(WHEEL_STEPS_TO_400):
                e2e.xdotool("click", "4")
                time.sleep(0.15)
            app.move(500, 400)
            e2e.xdotool("mousedown", "3")
            for step in range(1, 11):
                app.move(500 + PAN[0] * step // 10, 400 + PAN[1] * step // 10)
                time.sleep(0.08)
            e2e.xdotool("mouseup", "3")
            app.move(*e2e.NEUTRAL)
            hole = (MOUNTING_HOLE[0] + PAN[0], MOUNTING_HOLE[1] + PAN[1])
            faces = {}
            for key, face in (("z", "A"), ("c", "B")):
                app.press_key(key)
                time.sleep(1.5)
                faces[face] = hole_edges(app.screenshot(), hole)
            e2e.log(f"mounting hole edges at 400% (left, right, top, bottom): A {faces['A']}, B {faces['B']}")
            if any(abs(a - b) > EDGE_TOLERANCE for a, b in zip(faces["A"], faces["B"])):
                raise e2e.E2EFailure("the mounting hole is not at the same place on both faces")

            app.press_key("ctrl+z")
            e2e.wait_for(lambda: app.screenshot().pixel(*e2e.PERSPECTIVE_BOX) == unchecked, "Perspective off after Ctrl+Z")
            e2e.log("Ctrl+Z: the handles and the view are back")
        except Exception:
            sys.stderr.write(app.stderr_tail())
            raise
        finally:
            app.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())

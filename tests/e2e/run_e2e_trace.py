#!/usr/bin/env python3
"""End-to-end walk of tracing: the real program on a generated pair of raw board photos.

Usage: run_e2e_trace.py PATH/TO/tessarine --sample-board PATH/TO/tessarine-sample-board
           --system-python /usr/bin/python3 [--screenshots DIR]

"Align" lines the two photos up; "Trace" (the key T) turns tracing on; the board's size is
typed in the band; a via is placed on a drilled hole, a track on the top face ends on it and
a track on the bottom face leaves it for a second hole; the via's net is named "GND". The
session is saved through the save dialog (Ctrl+S), the program closed and started again on
it, and the band's "Board" writes the KiCad board through the save dialog. KiCad's pcbnew
reads that board back: two tracks on F.Cu and B.Cu, the via, all in GND, at the holes'
true places, and the outline at the board's true size. The command line writes the nets
of the saved session too. With DIR, the traced view with its list of nets is kept as
DIR/tracing.png for the README. Uses $DISPLAY (scripts/test runs the tests inside xvfb-run).
"""

import argparse
import csv
import json
import math
import os
import subprocess
import sys
import tempfile
import time

import run_e2e as e2e

ALIGN_BUTTON = (8 + 63 * 6 + 29, 152)
TOOLS_Y, EXPORTS_Y = 112, 63


def column(k):
    return 8 + 63 * k + 29


TRACK, VIA, SELECT = column(1), column(2), column(4)
NET_FIELD, NAME_BUTTON, SIZE_FIELD, TRACE_LABEL = column(9) + 31, column(11), column(12) + 31, column(0)
BOARD_EXPORT = column(1)
# Clicks land on whole window pixels: a tenth of a mm apart on this board at 1x, and the
# alignment adds its own fraction of a pixel.
PLACE_TOLERANCE_MM = 0.2
OUTLINE_TOLERANCE_MM = 0.1


def on_screen(board, x_mm, y_mm):
    """The window pixel over a board point once the faces are lined up on its corners."""
    return (e2e.CANVAS_X + round(x_mm / board["widthMm"] * e2e.CANVAS_W - 0.5),
            e2e.CANVAS_Y + round(y_mm / board["heightMm"] * e2e.CANVAS_H - 0.5))


def two_vias(board):
    """Two small drilled holes well inside the board, 15 to 40 mm apart."""
    small = [(x, y) for x, y, d in board["drillsMm"] if d <= 0.6 and 10 < x < board["widthMm"] - 10
             and 10 < y < board["heightMm"] - 10]
    for i, a in enumerate(small):
        for b in small[i + 1:]:
            if 15 < math.dist(a, b) < 40:
                return a, b
    raise e2e.E2EFailure("the generated board has no two small holes to trace between")


def press_here(button):
    """A click where the pointer is, held over a frame or more (the program samples the
    mouse once a frame)."""
    e2e.xdotool("mousedown", button)
    time.sleep(0.25)
    e2e.xdotool("mouseup", button)
    time.sleep(0.2)


def type_into(app, field, text):
    app.click(field, TOOLS_Y)
    e2e.enter_text(text)
    time.sleep(0.3)
    app.click(TRACE_LABEL, TOOLS_Y)  # the field takes the text as it loses the focus


def answer_save_dialog(title, name):
    """Types name over the proposed one: the file goes to the folder the dialog proposes
    (the working folder, or beside the session). A bare name keeps GTK's completion of
    paths out of the way of the Return that follows."""
    dialog = e2e.wait_for(lambda: next(iter(e2e.xdotool("search", "--onlyvisible", "--name", f"^{title}$",
                                                        check=False).split()), None), f"the dialog {title!r}")
    time.sleep(0.5)  # let the dialog finish laying out before it gets keys
    e2e.xdotool("windowfocus", "--sync", dialog)
    e2e.xdotool("key", "--delay", "50", "ctrl+a")
    e2e.enter_text(name)
    time.sleep(0.3)
    e2e.xdotool("key", "Return")
    e2e.wait_for(lambda: dialog not in e2e.xdotool("search", "--onlyvisible", "--name", f"^{title}$",
                                                   check=False).split(), f"the dialog {title!r} to close")


def show_blend(app):
    # The pictures load before the first frame; the tab is clicked until it shows.
    def blend_shown():
        app.click(*e2e.TAB_CENTRES["Blend"])
        return "makeblend" in app.lines
    e2e.wait_for(blend_shown, "the blend", timeout=60, interval=1)


def check(condition, what):
    if not condition:
        raise e2e.E2EFailure(what)


def check_board(read, board, via_a, via_b):
    check(len(read["tracks"]) == 2 and len(read["vias"]) == 1,
          f"expected two tracks and a via, KiCad read {len(read['tracks'])} and {len(read['vias'])}")
    front = [t for t in read["tracks"] if t["layer"] == "F.Cu"]
    back = [t for t in read["tracks"] if t["layer"] == "B.Cu"]
    check(len(front) == 1 and len(back) == 1, "one track on each face")
    via = read["vias"][0]
    nets = {t["net"] for t in read["tracks"]} | {via["net"]}
    check(nets == {"GND"}, f"every item in GND, KiCad read the nets {sorted(nets)}")

    def near(p, truth, tolerance=PLACE_TOLERANCE_MM):
        return math.dist(p, truth) <= tolerance
    check(near(via["at"], via_a), f"the via at {via['at']}, the hole at {via_a}")
    check(front[0]["end"] == via["at"] or front[0]["start"] == via["at"], "the top track ends on the via")
    back_ends = [back[0]["start"], back[0]["end"]]
    check(via["at"] in back_ends, "the bottom track starts on the via")
    other = back_ends[1 - back_ends.index(via["at"])]
    check(near(other, via_b), f"the bottom track ends at {other}, the second hole at {via_b}")
    xs = [p[0] for p in read["outline"]]
    ys = [p[1] for p in read["outline"]]
    size = (max(xs) - min(xs), max(ys) - min(ys))
    check(abs(size[0] - board["widthMm"]) <= OUTLINE_TOLERANCE_MM and
          abs(size[1] - board["heightMm"]) <= OUTLINE_TOLERANCE_MM,
          f"the outline {size} mm, the board {board['widthMm']} x {board['heightMm']} mm")
    e2e.log(f"KiCad read the via at {via['at']} (hole at {[round(v, 3) for v in via_a]}), the bottom track's "
            f"end at {other} (hole at {[round(v, 3) for v in via_b]}), the outline {size} mm")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tessarine")
    parser.add_argument("--sample-board", required=True)
    parser.add_argument("--system-python", required=True, help="the Python that imports KiCad's pcbnew")
    parser.add_argument("--screenshots", default=os.environ.get("TESSARINE_SCREENSHOT_DIR"))
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="e2e-trace-") as workdir:
        subprocess.run([arguments.sample_board, "--size", "1600x1200", workdir], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(workdir, "board.json")) as f:
            board = json.load(f)["board"]
        via_a, via_b = two_vias(board)
        start = (via_a[0] - 8, via_a[1] + 6)
        top, bottom = os.path.join(workdir, "board-top.jpg"), os.path.join(workdir, "board-bottom.jpg")
        session = os.path.join(workdir, "traced.tessarine")
        board_file = os.path.join(workdir, "traced.kicad_pcb")

        with e2e.running_app(e2e.LinuxSystem(), arguments.tessarine, workdir, arguments.screenshots,
                             [top, bottom]) as app:
            show_blend(app)
            unchecked = app.screenshot().pixel(*e2e.PERSPECTIVE_BOX)
            app.click(*ALIGN_BUTTON)
            e2e.wait_for(lambda: app.screenshot().pixel(*e2e.PERSPECTIVE_BOX) != unchecked, "Perspective turned on",
                         timeout=120)
            e2e.log("aligned")

            app.press_key("t")
            type_into(app, SIZE_FIELD, f"{board['widthMm']:g} x {board['heightMm']:g}")
            # The via first, so that both tracks snap onto it.
            app.click(VIA, TOOLS_Y)
            app.click(*on_screen(board, *via_a))
            # The mix shows A: the top track, ended by Escape.
            app.click(TRACK, TOOLS_Y)
            app.click(*on_screen(board, *start))
            app.click(*on_screen(board, *via_a))
            app.press_key("Escape")
            # The mix shows B: the bottom track, ended by a right click. (The pointer
            # rests on the via: a move to where it already is would wait for an event
            # that never comes.)
            app.press_key("c")
            press_here("1")
            app.click(*on_screen(board, *via_b))
            press_here("3")
            # The via's net named.
            app.click(SELECT, TOOLS_Y)
            app.click(*on_screen(board, *via_a))
            type_into(app, NET_FIELD, "GND")
            app.click(NAME_BUTTON, TOOLS_Y)
            app.press_key("s")  # both faces half shown, for the picture
            app.press_key("n")  # the list of nets, over the board's right side
            app.move(*on_screen(board, *via_b))  # hovering lights the net
            time.sleep(0.5)
            if arguments.screenshots:
                app.save_screenshot(os.path.join(arguments.screenshots, "tracing.png"))
            app.press_key("n")

            app.press_key("ctrl+s")
            answer_save_dialog("Save session", os.path.basename(session))
            e2e.wait_for(lambda: os.path.exists(session), "the saved session")
            e2e.close_with_status_zero(app)
        with open(session) as f:
            traces = json.load(f).get("traces", {})
        check(len(traces.get("tracks", [])) == 2 and len(traces.get("vias", [])) == 1,
              f"the saved session holds two tracks and a via: {traces}")
        e2e.log("traced and saved: two tracks and a via, the net named GND")

        # Started again on the session: the band's "Board" writes the traces it opened.
        with e2e.running_app(e2e.LinuxSystem(), arguments.tessarine, workdir, arguments.screenshots,
                             [session]) as app:
            show_blend(app)
            app.press_key("t")
            app.click(BOARD_EXPORT, EXPORTS_Y)
            answer_save_dialog("Export the traced board", os.path.basename(board_file))
            e2e.wait_for(lambda: os.path.exists(board_file), "the exported board")
            e2e.close_with_status_zero(app)

        read = subprocess.run([arguments.system_python, os.path.join(os.path.dirname(__file__), "..", "tracing",
                                                                     "read_kicad_board.py"), board_file],
                              capture_output=True, text=True, timeout=120)
        check(read.returncode == 0, f"KiCad could not read the board: {read.stderr}")
        check_board(json.loads(read.stdout), board, via_a, via_b)

        nets_file = os.path.join(workdir, "nets.csv")
        run = subprocess.run([arguments.tessarine, session, "--export-nets", nets_file], capture_output=True,
                             text=True, timeout=120)
        check(run.returncode == 0, f"--export-nets: status {run.returncode}, {run.stderr}")
        with open(nets_file, newline="") as f:
            names = [row["net"] for row in csv.DictReader(f)]
        check(names == ["GND"], f"the nets from the command line: {names}")
        e2e.log("ok: the board KiCad reads and the nets from the command line hold the traces")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except e2e.E2EFailure as failure:
        print(f"[e2e] FAILED: {failure}", file=sys.stderr)
        sys.exit(1)

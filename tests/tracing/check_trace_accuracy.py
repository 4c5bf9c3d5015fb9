"""How true to the board the traced copper comes out: a generated 12 MP pair of known truth
is lined up by `--align`, a track is traced on each face through the centres of a pair of
drilled holes as the aligned view shows them (each face's photo point of the hole taken
back through that face's handles into the view), and the board written by
`--export-board` is read by KiCad's pcbnew. Every track end must lie within 0.05 mm of
the hole's true place, and the board's true corners, seen through the handles of each
face, within 0.1 mm of the exported outline's.

Usage: check_trace_accuracy.py PATH/TO/tessarine PATH/TO/tessarine-sample-board SYSTEM_PYTHON
"""
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "align"))
from window_geometry import CANVAS_H, CANVAS_W, apply, invert, multiply, picture_to_window, rectangle_to  # noqa: E402

TESSARINE, SAMPLE_BOARD, SYSTEM_PYTHON = sys.argv[1:4]
PHOTO_SIZE = "4000x3000"
FRAME = (CANVAS_W, CANVAS_H)  # the rectangle frame the traces are kept in
TRACK_TOLERANCE_MM = 0.05
OUTLINE_TOLERANCE_MM = 0.1


class Face:
    """One photo's way from the board's mm, through the photo and its slot on the canvas,
    to the view's rectangle frame through the face's handles."""

    def __init__(self, truth, picture):
        board_to_photo = truth["homography"]
        board_to_window = multiply(picture_to_window(picture, truth["width"], truth["height"]), board_to_photo)
        self.board_to_frame = multiply(invert(rectangle_to(picture["corners"])), board_to_window)

    def in_frame(self, mm):
        return list(apply(self.board_to_frame, *mm))


def two_holes(board):
    """Two small drilled holes far apart across the board."""
    small = [(x, y) for x, y, d in board["drillsMm"] if d <= 0.6]
    return max(((a, b) for i, a in enumerate(small) for b in small[i + 1:]), key=lambda ab: math.dist(*ab))


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="trace-accuracy-") as folder:
        subprocess.run([SAMPLE_BOARD, "--size", PHOTO_SIZE, folder], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(folder, "board.json")) as f:
            truth = json.load(f)
        board = truth["board"]
        session_path = os.path.join(folder, "board.tessarine")
        subprocess.run([TESSARINE, "--align", os.path.join(folder, truth["top"]["file"]),
                        os.path.join(folder, truth["bottom"]["file"]), "--save", session_path],
                       check=True, stdout=subprocess.DEVNULL, timeout=600)
        with open(session_path) as f:
            session = json.load(f)
        faces = {"A": Face(truth["top"], session["pictures"][0]), "B": Face(truth["bottom"], session["pictures"][1])}
        holes = two_holes(board)
        session["traces"] = {
            "boardSizeMm": [board["widthMm"], board["heightMm"]],
            "tracks": [{"face": name, "width": 0.25, "points": [face.in_frame(h) for h in holes]}
                       for name, face in faces.items()],
        }
        with open(session_path, "w") as f:
            json.dump(session, f)
        board_path = os.path.join(folder, "board.kicad_pcb")
        subprocess.run([TESSARINE, session_path, "--export-board", board_path], check=True, timeout=120)
        read = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "read_kicad_board.py"), board_path],
                              capture_output=True, text=True, check=True, timeout=120)
        exported = json.loads(read.stdout)

        worst = 0.0
        for track in exported["tracks"]:
            for end, hole in zip((track["start"], track["end"]), holes):
                error = math.dist(end, hole)
                worst = max(worst, error)
                if error > TRACK_TOLERANCE_MM:
                    failures.append(f"{track['layer']}: a track end at {end}, the hole at {hole}: {error:.3f} mm off")
        if sorted(t["layer"] for t in exported["tracks"]) != ["B.Cu", "F.Cu"]:
            failures.append(f"one track on each face expected, KiCad read {exported['tracks']}")
        # The outline is the rectangle of the view at the board's size: where each face
        # shows the board's true corners must be the outline's corners.
        xs = [p[0] for p in exported["outline"]]
        ys = [p[1] for p in exported["outline"]]
        outline = [(min(xs), min(ys)), (max(xs), min(ys)), (max(xs), max(ys)), (min(xs), max(ys))]
        corners = [(0, 0), (board["widthMm"], 0), (board["widthMm"], board["heightMm"]), (0, board["heightMm"])]
        mm_per_pixel = (board["widthMm"] / FRAME[0], board["heightMm"] / FRAME[1])
        worst_corner = 0.0
        for name, face in faces.items():
            for corner, drawn in zip(corners, outline):
                p = face.in_frame(corner)
                error = math.dist((p[0] * mm_per_pixel[0], p[1] * mm_per_pixel[1]), drawn)
                worst_corner = max(worst_corner, error)
                if error > OUTLINE_TOLERANCE_MM:
                    failures.append(f"face {name}: the corner {corner} shows {error:.3f} mm off the outline's {drawn}")
        print(f"track ends at most {worst:.3f} mm from the holes, the board's corners at most {worst_corner:.3f} mm "
              f"from the outline's")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

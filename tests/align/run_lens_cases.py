#!/usr/bin/env python3
"""Lines up generated pairs photographed through distorting lenses, through the command
line, and checks the saved session against the generator's truth.

For each case of (k1 of A, k1 of B, tilt, turn), tessarine-sample-board writes a pair and
board.json, and `tessarine --align` writes a session. For every hole both photos show, B's
view of it is carried into A's photo through the session alone: B's lens undone, B's
handles (at their pinhole places) onto the rectangle, A's handles out of it, A's lens
applied; and compared with where the hole truly lies in A. The lens model is implemented
here again, independently of the program (its inverse by bisection, not Newton's method).
Without a lens the terms must come out as none, or as near zero as their uncertainty.

Real boards (tests/align/boards) are photographed through lenses too, their renders and
photos kept in the cache folder (board_photos.py). Every case's line must tell the truth
as the alignment table's must: its median and worst no better than the true ones by more than
the factor line_honesty.py allows; where they are worse by more, the case says so.
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile

from board_photos import photograph
from line_honesty import judged
from window_geometry import apply, invert, picture_to_window, rectangle_to

MEDIAN_LIMIT, WORST_LIMIT = 0.1, 0.3
# How far from zero the terms of a pair without a lens may come out.
NO_LENS_LIMIT = 0.003

# name, k1 of A and B, k2 of A and B, tilt and turn in degrees, further generator options.
CASES = [
    ("barrel and pincushion", (-0.05, 0.04), (0, 0), 10, 30, []),
    ("pincushion and barrel, tilted", (0.03, -0.03), (0, 0), 20, 75, []),
    ("the same barrel, square on, half turn", (-0.04, -0.04), (0, 0), 0, 180, []),
    ("a second term on A", (-0.03, 0.02), (0.01, 0), 12, -120, []),
    ("no lens", (0, 0), (0, 0), 10, 40, []),
    # Real boards, their holes and edges where a lens bends most.
    ("Arduino Uno, barrel and pincushion", (-0.05, 0.04), (0, 0), 10, 35, ["--board", "arduino_uno", "--fill", "0.85"]),
    ("SimpleFOC shield, pincushion and barrel, blurred JPEG", (0.035, -0.045), (0, 0), 18, 90,
     ["--board", "simplefoc_shield_v3", "--fill", "0.9", "--blur", "1", "--quality", "50"]),
    ("Redox keyboard, two barrels, B flipped back", (-0.03, -0.05), (0, 0), 15, -75,
     ["--board", "redox_rev1", "--fill", "0.9", "--bottom-unmirrored"]),
    ("Arduino Uno, steep and turned, a second term on B", (0.02, -0.04), (0, 0.01), 22, -120,
     ["--board", "arduino_uno", "--fill", "0.75", "--quality", "75"]),
]


def distort(lens, x, y):
    """Pinhole point to photo point: c + (p - c)(1 + k1 r^2 + k2 r^4), r = |p - c| / R."""
    if not lens:
        return x, y
    (cx, cy), k1, k2, radius = lens["centre"], lens["k1"], lens["k2"], lens["radius"]
    r2 = ((x - cx) ** 2 + (y - cy) ** 2) / radius ** 2
    f = 1 + k1 * r2 + k2 * r2 * r2
    return cx + (x - cx) * f, cy + (y - cy) * f


def undistort(lens, x, y):
    """Photo point to pinhole point: the radius s with s f(s) = t, by bisection."""
    if not lens:
        return x, y
    (cx, cy), k1, k2, radius = lens["centre"], lens["k1"], lens["k2"], lens["radius"]
    t = math.hypot(x - cx, y - cy) / radius
    if t == 0:
        return x, y
    low, high = 0.0, 3 * t + 1
    for _ in range(200):
        s = (low + high) / 2
        if s * (1 + k1 * s * s + k2 * s ** 4) < t:
            low = s
        else:
            high = s
    scale = (low + high) / 2 / t
    return cx + (x - cx) * scale, cy + (y - cy) * scale


def session_lens(slot, photo):
    """The session's lens for a picture, in the truth's terms."""
    terms = slot.get("lens")
    if not terms:
        return None
    return {"centre": [(photo["width"] - 1) / 2, (photo["height"] - 1) / 2], "k1": terms["k1"],
            "k2": terms.get("k2", 0), "radius": math.hypot(photo["width"], photo["height"]) / 2}


class Slot:
    """Picture point to rectangle point and back, through the session alone."""

    def __init__(self, slot, photo):
        self.lens = session_lens(slot, photo)
        self.to_window = picture_to_window(slot, photo["width"], photo["height"])
        self.from_window = invert(self.to_window)
        pinhole = []
        for hx, hy in slot["corners"]:
            px, py = apply(self.from_window, hx, hy)
            pinhole.append(apply(self.to_window, *undistort(self.lens, px, py)))
        self.rect_to_window = rectangle_to(pinhole)
        self.window_to_rect = invert(self.rect_to_window)

    def to_rectangle(self, x, y):
        return apply(self.window_to_rect, *apply(self.to_window, *undistort(self.lens, x, y)))

    def from_rectangle(self, x, y):
        return distort(self.lens, *apply(self.from_window, *apply(self.rect_to_window, x, y)))


def truth_photo(photo, x, y):
    return distort(photo.get("lens"), *apply(photo["homography"], x, y))


def errors(session, truth):
    a, b = Slot(session["pictures"][0], truth["top"]), Slot(session["pictures"][1], truth["bottom"])
    found = []
    for x, y, _ in truth["board"]["drillsMm"]:
        ax, ay = truth_photo(truth["top"], x, y)
        bx, by = truth_photo(truth["bottom"], x, y)
        if all(0 <= px < truth[f]["width"] and 0 <= py < truth[f]["height"]
               for f, (px, py) in (("top", (ax, ay)), ("bottom", (bx, by)))):
            mx, my = a.from_rectangle(*b.to_rectangle(bx, by))
            found.append(math.hypot(mx - ax, my - ay))
    return sorted(found)


def run_case(tessarine, sample_board, cache, folder, name, k1, k2, tilt, turn, options):
    pair = photograph(sample_board, cache, folder, ["--tilt", str(tilt), "--turn", str(turn), "--lens",
                                                    f"{k1[0]},{k1[1]}", "--lens-k2", f"{k2[0]},{k2[1]}", *options])
    with open(os.path.join(pair, "board.json"), encoding="utf-8") as f:
        truth = json.load(f)
    os.makedirs(folder, exist_ok=True)
    session_path = os.path.join(folder, "board.tessarine")
    run = subprocess.run([tessarine, "--align", os.path.join(pair, truth["top"]["file"]),
                          os.path.join(pair, truth["bottom"]["file"]), "--save", session_path],
                         capture_output=True, text=True)
    line = (run.stdout + run.stderr).strip()
    if run.returncode != 0:
        raise AssertionError(f"{name}: exit {run.returncode}: {line}")
    match = re.fullmatch(r"Aligned on (\d+) shared holes: ([0-9.]+) px median, ([0-9.]+) px worst"
                         r"(?:, lens corrected: k1 ([-+][0-9.]+) / ([-+][0-9.]+))?", line)
    if not match:
        raise AssertionError(f"{name}: unexpected result line '{line}'")
    with open(session_path, encoding="utf-8") as f:
        session = json.load(f)
    found = errors(session, truth)
    median, worst = found[len(found) // 2], found[-1]
    terms = [session["pictures"][s].get("lens", {"k1": 0, "k2": 0}) for s in range(2)]
    verdict = (f"{name}: {line}; truth over {len(found)} holes: {median:.3f} px median, {worst:.3f} px worst; "
               f"k1 {terms[0]['k1']:+.4f} / {terms[1]['k1']:+.4f} (true {k1[0]:+.3f} / {k1[1]:+.3f})")
    verdict = judged(verdict, (float(match.group(2)), float(match.group(3))), (median, worst))
    if median > MEDIAN_LIMIT or worst > WORST_LIMIT:
        raise AssertionError(verdict)
    if k1 == (0, 0) and k2 == (0, 0) and any(abs(t["k1"]) > NO_LENS_LIMIT for t in terms):
        raise AssertionError(verdict + ": a lens where there is none")
    return "ok   " + verdict


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tessarine")
    parser.add_argument("--sample-board", required=True)
    parser.add_argument("--cache", required=True, help="where real boards' layers and photos are kept between runs")
    parser.add_argument("--only", help="run only the cases whose name holds this text")
    arguments = parser.parse_args()
    failures = 0
    with tempfile.TemporaryDirectory(prefix="lens-cases-") as root:
        for index, (name, k1, k2, tilt, turn, options) in enumerate(CASES):
            if arguments.only and arguments.only not in name:
                continue
            try:
                print(run_case(arguments.tessarine, arguments.sample_board, arguments.cache,
                               os.path.join(root, str(index)), name, k1, k2, tilt, turn, options), flush=True)
            except (AssertionError, subprocess.CalledProcessError) as failure:
                failures += 1
                print(f"FAIL {failure}", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

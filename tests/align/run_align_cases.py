#!/usr/bin/env python3
"""Lines up generated board pairs through the command line and checks the result
against the generator's truth.

For each case, tessarine-sample-board writes a pair and board.json (every drill in
board millimetres and each camera's homography); `tessarine --align` writes a session.
The mapping the session's handles give (B's picture through B's handles onto the
rectangle, and out through A's handles into A's picture) is followed for every hole
both photos show, and compared with where the hole truly lies in A. The mapping is
recomputed here from the handles, independently of the program.

Real boards (tests/align/boards: Gerber and drill files of open designs) are rendered by
gerbv into layer pictures and photographed by the same generator (`--board NAME` below);
their layers and photos are kept in the build folder, so only the first run pays for them.

A case either aligns within the accuracy below or, where it may, says why it cannot;
a case that must fail must fail with its reason. Every aligned case's line must tell the
truth: its median and worst no better than the true ones by more than the factor
line_honesty.py allows; where they are worse by more, the case says so. Photos taken
through distorting lenses are the lens cases' (run_lens_cases.py).
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

from board_photos import SIZE, photograph
from line_honesty import judged
from window_geometry import apply, invert, multiply, picture_to_window, rectangle_to

MEDIAN_LIMIT, WORST_LIMIT = 0.3, 1.0

# Where a refined case puts the handles: on four holes both photos show, this many
# window pixels off, as a hand would.
ROUGH_OFFSETS = [(5, -4), (-6, 3), (4, 5), (-3, -6)]

# name, generator options, what is expected: "align", "align or say why", "refine" (from
# handles put roughly on four holes), "again" (the session a first alignment wrote,
# aligned once more), or the reason.
CASES = [
    ("hand-held at 10 degrees", [], "align"),
    ("tilted 20 degrees and turned", ["--tilt", "20", "--turn", "75"], "align"),
    ("square on, half turn", ["--tilt", "0", "--turn", "180"], "align"),
    ("B at half resolution", ["--bottom-scale", "0.5", "--turn", "-120"], "align"),
    ("B at twice the resolution", ["--bottom-scale", "2", "--turn", "30"], "align"),
    ("board fills 40%", ["--fill", "0.4"], "align"),
    ("board fills 95%", ["--fill", "0.95", "--tilt", "5"], "align"),
    ("components hide a third of the top holes", ["--hide", "0.33"], "align"),
    ("JPEG quality 75", ["--quality", "75", "--turn", "200"], "align"),
    ("tented vias", ["--tented"], "align or say why"),
    ("board partly out of B's frame", ["--fill", "0.9", "--shift", "0.25"], "align or say why"),
    ("board partly out of B's frame, from rough handles", ["--fill", "0.9", "--shift", "0.25"], "refine"),
    ("a session aligned already, aligned again", ["--turn", "30"], "again"),
    ("board far out of B's frame", ["--fill", "0.9", "--shift", "0.45"], "align or say why"),
    ("board out of B's frame, seed 3", ["--fill", "0.9", "--shift", "0.35", "--seed", "3"], "align or say why"),
    ("only four symmetric holes", ["--mounting-only", "--tilt", "0"],
     "only 4 holes show on Image A, which fit any way of lining them up: put the handles by hand"),
    ("the same photo as both faces", ["--same-photo"],
     "Images A and B are the same picture: load the photo of the other face as B"),
    ("photos of two different boards", ["--other-board"],
     "Images A and B do not seem to show two faces of one board: no way of laying one on the other puts even "
     "a fifth of the holes on holes"),
    ("rounded corners", ["--outline", "rounded", "--turn", "40"], "align"),
    ("a notch in the outline", ["--outline", "notched", "--tilt", "15"], "align"),
    ("nuts and perforated board on the table", ["--clutter", "--turn", "-60"], "align"),
    ("scanned at 600 dpi", ["--scan", "600"], "align"),
    # Real boards, each under a spread of conditions: tilts to 25 degrees, any turn, B
    # mirrored by the camera or flipped back, fills of 30 to 95%, 3 to 24 MP, blur, JPEG
    # quality 50, light falling off, a shadow and clutter. Each either aligns within the
    # accuracy above or says why not.
    ("Arduino Uno, blurred JPEG", ["--board", "arduino_uno", "--tilt", "10", "--turn", "35", "--fill", "0.7",
                                   "--blur", "1", "--quality", "50"], "align or say why"),
    ("Arduino Uno at 12 MP, steep, shadowed", ["--board", "arduino_uno", "--size", "4000x3000", "--tilt", "25",
                                               "--turn", "-120", "--fill", "0.75", "--light", "0.3", "--shadow"],
     "align or say why"),
    ("SimpleFOC shield, small vias", ["--board", "simplefoc_shield_v3", "--tilt", "18", "--turn", "90",
                                      "--fill", "0.8", "--blur", "1.5", "--quality", "50"], "align or say why"),
    ("SimpleFOC shield, B flipped back, clutter", ["--board", "simplefoc_shield_v3", "--tilt", "5", "--turn", "90",
                                                   "--fill", "0.5", "--bottom-unmirrored", "--clutter"], "align or say why"),
    ("Chain Chomp, round with five holes", ["--board", "sao_chain_chomp", "--tilt", "12", "--turn", "200",
                                            "--fill", "0.8"], "align or say why"),
    ("ProtoKit protoboard, a symmetric grid", ["--board", "protokit_protoboard_14x20", "--tilt", "6",
                                               "--turn", "-30", "--fill", "0.75"], "align or say why"),
    ("PCB ruler, a strip with cut-outs", ["--board", "icrs_pcb_ruler_v2", "--tilt", "15", "--turn", "60",
                                          "--fill", "0.95", "--blur", "2"], "align or say why"),
    ("Microswitch endstop, six holes", ["--board", "voron_microswitch_endstop", "--tilt", "20", "--turn", "-45",
                                        "--fill", "0.6"], "align or say why"),
    ("Clockblock hub at 24 MP", ["--board", "clockblock_hub", "--size", "6000x4000", "--tilt", "22",
                                 "--turn", "150", "--fill", "0.85", "--quality", "50", "--light", "0.25",
                                 "--shadow", "--clutter"], "align or say why"),
    ("Daylight stick, a long thin strip", ["--board", "voron_daylight_stick", "--size", "4000x3000", "--tilt", "8",
                                           "--turn", "10", "--fill", "0.95"], "align or say why"),
    ("Redox keyboard, B flipped back", ["--board", "redox_rev1", "--tilt", "15", "--turn", "-75", "--fill", "0.7",
                                        "--quality", "50", "--blur", "1", "--bottom-unmirrored"], "align or say why"),
    ("Redox keyboard small in the frame", ["--board", "redox_rev1", "--size", "4000x3000", "--tilt", "25",
                                           "--turn", "100", "--fill", "0.3", "--shadow"], "align or say why"),
]


def board_to_photo(photo, x, y):
    """Where board point (x, y) lands in the photo (the pairs here have no lens)."""
    return apply(photo["homography"], x, y)


def session_mapping(session, truth):
    """B's picture to A's picture, through the saved orientations and handles."""
    maps = []
    for slot, face in zip(session["pictures"], ("top", "bottom")):
        to_window = picture_to_window(slot, truth[face]["width"], truth[face]["height"])
        maps.append((to_window, rectangle_to(slot["corners"])))
    (a_window, a_rect), (b_window, b_rect) = maps
    # B picture -> window -> rectangle -> A window -> A picture.
    return multiply(invert(a_window), multiply(a_rect, multiply(invert(b_rect), b_window)))


def errors(session, truth):
    mapping = session_mapping(session, truth)
    found = []
    for x, y, _ in truth["board"]["drillsMm"]:
        ax, ay = board_to_photo(truth["top"], x, y)
        bx, by = board_to_photo(truth["bottom"], x, y)
        inside = all(0 <= px < truth[f]["width"] and 0 <= py < truth[f]["height"]
                     for f, (px, py) in (("top", (ax, ay)), ("bottom", (bx, by))))
        if inside:
            mx, my = apply(mapping, bx, by)
            found.append(((mx - ax) ** 2 + (my - ay) ** 2) ** 0.5)
    found.sort()
    return found


def visible_in_both(truth, x, y):
    margin = 0.05
    return all(margin * truth[f]["width"] <= px < (1 - margin) * truth[f]["width"] and
               margin * truth[f]["height"] <= py < (1 - margin) * truth[f]["height"]
               for f, (px, py) in (("top", board_to_photo(truth["top"], x, y)),
                                   ("bottom", board_to_photo(truth["bottom"], x, y))))


def write_rough_session(truth, folder, path):
    """A session as a user would leave it: B flipped to show the board the same way round,
    and the handles of both slots near four holes that both photos show."""
    drills = [(x, y) for x, y, _ in truth["board"]["drillsMm"] if visible_in_both(truth, x, y)]
    # The holes furthest towards the board's top-left, top-right, bottom-right and bottom-left.
    chosen = [min(drills, key=lambda d: d[0] + d[1]), max(drills, key=lambda d: d[0] - d[1]),
              max(drills, key=lambda d: d[0] + d[1]), min(drills, key=lambda d: d[0] - d[1])]
    pictures = []
    for face, flip_x in (("top", False), ("bottom", True)):
        slot = {"path": os.path.join(folder, truth[face]["file"]), "relativePath": truth[face]["file"],
                "flipX": flip_x, "flipY": False, "quarterTurns": 0}
        to_window = picture_to_window(slot, truth[face]["width"], truth[face]["height"])
        slot["corners"] = []
        for (x, y), (dx, dy) in zip(chosen, ROUGH_OFFSETS):
            wx, wy = apply(to_window, *board_to_photo(truth[face], x, y))
            slot["corners"].append([wx + dx, wy + dy])
        pictures.append(slot)
    session = {"format": "tessarine-session", "version": 1, "pictures": pictures, "marks": [], "markOpacity": 1.0,
               "mix": 0.0, "view": {"zoomStep": 0, "pan": [0.0, 0.0], "perspective": True, "difference": False}}
    with open(path, "w", encoding="utf-8") as f:
        json.dump(session, f)


def run_case(tessarine, sample_board, cache, folder, name, options, expected):
    # Pairs no camera gives: the top photo as both faces, or the bottom face of a board
    # drawn from another seed.
    same_photo, other_board = "--same-photo" in options, "--other-board" in options
    options = [o for o in options if o not in ("--same-photo", "--other-board")]
    pair = photograph(sample_board, cache, folder, options)
    with open(os.path.join(pair, "board.json"), encoding="utf-8") as f:
        truth = json.load(f)
    os.makedirs(folder, exist_ok=True)
    session_path = os.path.join(folder, "board.tessarine")
    if expected == "refine":
        inputs = [os.path.join(folder, "rough.tessarine")]
        write_rough_session(truth, pair, inputs[0])
    elif expected == "again":
        # The session a first alignment wrote: the handles cannot be bettered, and the
        # command says so, writes the session as it is and succeeds.
        inputs = [os.path.join(folder, "aligned.tessarine")]
        subprocess.run([tessarine, "--align", os.path.join(pair, truth["top"]["file"]),
                        os.path.join(pair, truth["bottom"]["file"]), "--save", inputs[0]],
                       check=True, stdout=subprocess.DEVNULL)
    else:
        inputs = [os.path.join(pair, truth["top"]["file"]), os.path.join(pair, truth["bottom"]["file"])]
    if same_photo:
        inputs[1] = inputs[0]
    if other_board:
        other = os.path.join(folder, "other")
        subprocess.run([sample_board, "--size", SIZE, "--seed", "7", *options, other], check=True,
                       stdout=subprocess.DEVNULL)
        inputs[1] = os.path.join(other, truth["bottom"]["file"])
    run = subprocess.run([tessarine, "--align", *inputs, "--save", session_path], capture_output=True, text=True)
    line = (run.stdout + run.stderr).strip()
    if run.returncode != 0:
        # A failure writes nothing and gives its reason.
        reason = line.removeprefix("tessarine: Not aligned: ")
        if run.returncode == 1 and not os.path.exists(session_path) and expected in ("align or say why", reason):
            return f"ok   {name}: says why: {reason}"
        raise AssertionError(f"{name}: exit {run.returncode}: {line}")
    if expected not in ("align", "align or say why", "refine", "again"):
        raise AssertionError(f"{name}: aligned, but should have said '{expected}': {line}")
    opening = "The handles already fit" if expected == "again" else "Aligned on"
    match = re.fullmatch(opening + r" (\d+) shared holes(?: as well as they can)?: ([0-9.]+) px median, ([0-9.]+) px worst",
                         line)
    if not match:
        raise AssertionError(f"{name}: unexpected result line '{line}'")
    with open(session_path, encoding="utf-8") as f:
        session = json.load(f)
    if session["view"]["perspective"] is not True or session["view"]["zoomStep"] != 0:
        raise AssertionError(f"{name}: the session must have Perspective on at 100%")
    found = errors(session, truth)
    median, worst = found[len(found) // 2], found[-1]
    verdict = f"{name}: {line}; truth over {len(found)} holes: {median:.3f} px median, {worst:.3f} px worst"
    if median > 1:
        raise AssertionError("wrong in silence: " + verdict)
    verdict = judged(verdict, (float(match.group(2)), float(match.group(3))), (median, worst))
    # A's handles sit on a made-up board's corners wherever its whole outline is in the
    # photo (refining keeps the user's own).
    margin = 0.03 * truth["top"]["width"]
    made_up = truth["board"]["outline"] in ("rectangle", "rounded corners", "notched")
    if expected != "refine" and made_up and all(
            margin <= x < truth["top"]["width"] - margin and margin <= y < truth["top"]["height"] - margin
            for x, y in truth["top"]["corners"]):
        to_window = picture_to_window(session["pictures"][0], truth["top"]["width"], truth["top"]["height"])
        handles = session["pictures"][0]["corners"]
        for x, y in truth["top"]["corners"]:
            wx, wy = apply(to_window, x, y)
            nearest = min(((wx - hx) ** 2 + (wy - hy) ** 2) ** 0.5 for hx, hy in handles)
            if nearest > 2:
                raise AssertionError(f"{name}: no handle of A on the board's corner ({wx:.1f}, {wy:.1f})")
    if median > MEDIAN_LIMIT or worst > WORST_LIMIT:
        raise AssertionError(verdict)
    return "ok   " + verdict


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tessarine")
    parser.add_argument("--sample-board", required=True)
    parser.add_argument("--cache", required=True, help="where real boards' layers and photos are kept between runs")
    parser.add_argument("--only", help="run only the cases whose name holds this text")
    arguments = parser.parse_args()
    failures = 0
    with tempfile.TemporaryDirectory(prefix="align-cases-") as root:
        for index, (name, options, expected) in enumerate(CASES):
            if arguments.only and arguments.only not in name:
                continue
            try:
                print(run_case(arguments.tessarine, arguments.sample_board, arguments.cache,
                               os.path.join(root, str(index)), name, options, expected), flush=True)
            except (AssertionError, subprocess.CalledProcessError) as failure:
                failures += 1
                print(f"FAIL {failure}", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

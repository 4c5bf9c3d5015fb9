"""The traced board's three exports from the command line, read back by independent
readers: the .kicad_pcb by KiCad's own pcbnew module, the SVG by an XML parser and the
net list by a CSV reader. A board of known truth (100 x 80 mm on the 1004 x 578 frame,
tracks on both faces joined by a via) must come back at its true places in mm, the
bottom face's copper where it lies, not mirrored.

Usage: check_board_exports.py PATH/TO/tessarine SYSTEM_PYTHON
"""
import csv
import json
import math
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

TESSARINE, SYSTEM_PYTHON = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
FRAME = (1004, 578)
BOARD_MM = (100.0, 80.0)
MM_PER_PIXEL = (BOARD_MM[0] / FRAME[0], BOARD_MM[1] / FRAME[1])

TRACES = {
    "boardSizeMm": list(BOARD_MM),
    "tracks": [
        {"face": "A", "width": 0.25, "points": [[100.4, 57.8], [300.2, 57.8], [300.2, 150.1]], "net": "SDA"},
        {"face": "B", "width": 0.5, "points": [[300.2, 150.1], [600.9, 400.3]]},
        {"face": "B", "width": 0.3, "points": [[700, 100], [800, 100]]},
    ],
    "vias": [{"at": [300.2, 150.1], "drill": 0.3, "diameter": 0.6}],
    "pads": [
        {"at": [600.9, 400.3], "side": "B", "size": [1.2, 0.8], "pin": "U3.7"},
        {"at": [100.4, 57.8], "side": "through", "size": [1.6, 1.6], "drill": 0.8, "pin": "J1.1"},
        {"at": [800, 100], "side": "B", "size": [1, 1], "pin": "U3.2"},
    ],
}


def to_mm(p):
    return [p[0] * MM_PER_PIXEL[0], p[1] * MM_PER_PIXEL[1]]


def close(a, b, tolerance=0.001):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def session(traces):
    corners = [[10, 180], [1013, 180], [1013, 757], [10, 757]]
    slot = {"path": None, "relativePath": None, "flipX": False, "flipY": False, "quarterTurns": 0, "corners": corners}
    return {"format": "tessarine-session", "version": 1, "pictures": [slot, slot], "marks": [], "markOpacity": 1,
            "mix": 0, "view": {"zoomStep": 0, "pan": [0, 0], "perspective": False, "difference": False},
            "traces": traces}


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def check_board(path):
    read = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "read_kicad_board.py"), path], capture_output=True,
                          text=True)
    check(read.returncode == 0, "pcbnew could not load the board: " + read.stderr[-2000:])
    if read.returncode != 0:
        return
    board = json.loads(read.stdout)
    expected_tracks = []
    for track in TRACES["tracks"]:
        layer = "F.Cu" if track["face"] == "A" else "B.Cu"
        for a, b in zip(track["points"], track["points"][1:]):
            expected_tracks.append((to_mm(a), to_mm(b), track["width"], layer))
    check(len(board["tracks"]) == len(expected_tracks), "tracks: %d, not %d" % (len(board["tracks"]), len(expected_tracks)))
    for (start, end, width, layer), found in zip(expected_tracks, board["tracks"]):
        check(close(found["start"], start) and close(found["end"], end), "track at %s, not %s" % (found, (start, end)))
        check(abs(found["width"] - width) < 1e-6 and found["layer"] == layer, "track %s, not %s %s" % (found, width, layer))
    # The top track, the via, the bottom track and the pad U3.7 are one net, named SDA.
    check([t["net"] for t in board["tracks"]] == ["SDA", "SDA", "SDA", "Net-(U3.2)"], "track nets %s" % board["tracks"])
    check(len(board["vias"]) == 1, "vias: %s" % board["vias"])
    via = board["vias"][0]
    check(close(via["at"], to_mm([300.2, 150.1])) and abs(via["drill"] - 0.3) < 1e-6 and abs(via["diameter"] - 0.6) < 1e-6
          and via["net"] == "SDA", "via %s" % via)
    pads = {(p["reference"], p["number"]): p for p in board["pads"]}
    check(sorted(pads) == [("J1", "1"), ("U3", "2"), ("U3", "7")], "pads %s" % sorted(pads))
    for pad in TRACES["pads"]:
        reference, number = pad["pin"].split(".")
        found = pads.get((reference, number))
        if found:
            check(close(found["at"], to_mm(pad["at"])), "pad %s at %s, not %s" % (pad["pin"], found["at"], to_mm(pad["at"])))
    check(pads.get(("U3", "7"), {}).get("layers") == ["B.Cu"], "U3.7 layers %s" % pads.get(("U3", "7")))
    check(pads.get(("U3", "7"), {}).get("net") == "SDA", "U3.7 net %s" % pads.get(("U3", "7")))
    xs = [p[0] for p in board["outline"]]
    ys = [p[1] for p in board["outline"]]
    check(len(board["outline"]) == 8 and close([min(xs), min(ys), max(xs), max(ys)], [0, 0, BOARD_MM[0], BOARD_MM[1]]),
          "outline %s" % board["outline"])
    check(board["nets"] == ["Net-(U3.2)", "SDA"], "nets %s" % board["nets"])


def check_svg(path):
    root = ElementTree.parse(path).getroot()
    svg = "{http://www.w3.org/2000/svg}"
    check(root.tag == svg + "svg", "root %s" % root.tag)
    check(root.get("width") == "100mm" and root.get("height") == "80mm" and root.get("viewBox") == "0 0 100 80",
          "size %s" % root.attrib)
    groups = {g.get("id"): g for g in root.findall(svg + "g")}
    check(sorted(groups) == ["B.Cu", "F.Cu", "outline", "pads", "vias"], "groups %s" % sorted(groups))
    if sorted(groups) != ["B.Cu", "F.Cu", "outline", "pads", "vias"]:
        return
    top = groups["F.Cu"].findall(svg + "polyline")
    bottom = groups["B.Cu"].findall(svg + "polyline")
    check(len(top) == 1 and len(bottom) == 2, "polylines %d %d" % (len(top), len(bottom)))
    points = [[float(v) for v in pair.split(",")] for pair in bottom[0].get("points").split()]
    check(close(points[0], to_mm([300.2, 150.1])) and close(points[1], to_mm([600.9, 400.3])), "B.Cu points %s" % points)
    circles = groups["vias"].findall(svg + "circle")
    check(len(circles) == 1 and close([float(circles[0].get("cx")), float(circles[0].get("cy"))], to_mm([300.2, 150.1]))
          and circles[0].get("data-net") == "SDA", "via circle %s" % [c.attrib for c in circles])


def check_nets(path):
    with open(path, newline="") as stream:
        rows = list(csv.reader(stream))
    check(rows == [["net", "pins", "vias"], ["SDA", "J1.1 U3.7", "1"], ["Net-(U3.2)", "U3.2", "0"]], "nets %s" % rows)


with tempfile.TemporaryDirectory() as folder:
    session_path = os.path.join(folder, "board.tessarine")
    with open(session_path, "w") as stream:
        json.dump(session(TRACES), stream)
    outputs = {option: os.path.join(folder, name) for option, name in
               [("--export-board", "board.kicad_pcb"), ("--export-svg", "traces.svg"), ("--export-nets", "nets.csv")]}
    arguments = [TESSARINE, session_path]
    for option, path in outputs.items():
        arguments += [option, path]
    run = subprocess.run(arguments, capture_output=True, text=True, timeout=120)
    check(run.returncode == 0, "export: status %d, %s" % (run.returncode, run.stderr))
    if run.returncode == 0:
        check_board(outputs["--export-board"])
        check_svg(outputs["--export-svg"])
        check_nets(outputs["--export-nets"])

    # Without the board's size nothing true can be written: status 1, the reason, no file.
    unsized = dict(TRACES)
    del unsized["boardSizeMm"]
    with open(session_path, "w") as stream:
        json.dump(session(unsized), stream)
    for path in outputs.values():
        if os.path.exists(path):
            os.remove(path)
    run = subprocess.run(arguments, capture_output=True, text=True, timeout=120)
    check(run.returncode == 1 and "the board's size in mm is not set" in run.stderr,
          "unsized: status %d, %s" % (run.returncode, run.stderr))
    check(not any(os.path.exists(path) for path in outputs.values()), "unsized export left a file")

for failure in failures:
    print("FAIL:", failure)
print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)

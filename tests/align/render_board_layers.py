#!/usr/bin/env python3
"""Renders a real board's Gerber and drill files into the layer pictures that
`tessarine-sample-board --layers` photographs.

The board's folder holds its files as its design tool wrote them and SOURCE.txt, which
names each file's layer ("  F.Cu  file ...") and the drill files ("  file.drl (units ...").
gerbv draws each layer white on black, hard-edged, at one resolution; every layer is
loaded in each run (all but one drawn fully transparent), so that all pictures span the
same window and line up pixel for pixel. The pictures and layers.json go into the output
folder, which is left alone when it already holds them at this resolution (the renders
are cached).
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys

ROLES = {"F.Cu": "top-copper", "B.Cu": "bottom-copper", "F.Mask": "top-mask", "B.Mask": "bottom-mask",
         "F.Silk": "top-silk", "B.Silk": "bottom-silk", "Edge.Cuts": "outline"}
# The finest the artwork is drawn, and the most pixels a layer may take: finer than the
# small photos the tests take, and coarse enough that reading the layers stays quick.
MOST_PIXELS_PER_MM = 40
MOST_LAYER_PIXELS = 6e6
MM_PER_INCH = 25.4


def layer_files(board):
    """Each layer's file, and the drill files, from the board's SOURCE.txt."""
    with open(os.path.join(board, "SOURCE.txt"), encoding="utf-8") as f:
        text = f.read()
    layers = {}
    for layer, name in re.findall(r"^\s+(F\.Cu|B\.Cu|F\.Mask|B\.Mask|F\.Silk|B\.Silk|Edge\.Cuts)\s+(\S+)", text, re.M):
        layers[ROLES[layer]] = os.path.join(board, name)
    layers["drill"] = [os.path.join(board, name) for name in re.findall(r"^\s+(\S+\.(?:drl|DRL|drd)) \(units", text, re.M)]
    size = re.search(r"^Board size: ([0-9.]+) x ([0-9.]+) mm", text, re.M)
    return layers, float(size.group(1)), float(size.group(2))


def render(files, visible, dpi, path):
    """All files loaded, only `visible` drawn, white on black."""
    colours = []
    for f in files:
        colours += ["-f", "#ffffffff" if f in visible else "#ffffff00"]
    subprocess.run(["gerbv", "-x", "png", "-D", f"{dpi:.4f}", "-B", "0", "-b", "#000000", "-o", path, *colours, *files],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("board", help="the board's folder: Gerber and drill files and SOURCE.txt")
    parser.add_argument("output")
    arguments = parser.parse_args()
    layers, width_mm, height_mm = layer_files(arguments.board)
    pixels_per_mm = min(MOST_PIXELS_PER_MM, math.sqrt(MOST_LAYER_PIXELS / (width_mm * height_mm)))
    description = {"pixelsPerMm": pixels_per_mm}
    described = os.path.join(arguments.output, "layers.json")
    if os.path.exists(described):
        with open(described, encoding="utf-8") as f:
            if json.load(f) == description:
                return 0
    os.makedirs(arguments.output, exist_ok=True)
    files = [f for role, f in layers.items() if role != "drill"] + layers["drill"]
    for role in list(ROLES.values()) + ["drill"]:
        if role not in layers:
            continue
        visible = layers[role] if role == "drill" else [layers[role]]
        render(files, visible, pixels_per_mm * MM_PER_INCH, os.path.join(arguments.output, role + ".png"))
    # Written last: its presence says the pictures are complete.
    with open(os.path.join(arguments.output, "layers.json"), "w", encoding="utf-8") as f:
        json.dump(description, f)
    return 0


if __name__ == "__main__":
    sys.exit(main())

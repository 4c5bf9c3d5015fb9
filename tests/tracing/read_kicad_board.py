"""Reads a .kicad_pcb with KiCad's own Python module and prints what it holds as JSON:
tracks, vias, pads with their footprints, the outline's corners, in mm. Run by Debian's
system Python, for which the pcbnew module is built.

Usage: read_kicad_board.py BOARD.kicad_pcb
"""
import json
import sys

import pcbnew


def mm(value):
    return round(pcbnew.ToMM(value), 6)


def point(p):
    return [mm(p.x), mm(p.y)]


board = pcbnew.LoadBoard(sys.argv[1])
tracks, vias = [], []
for item in board.GetTracks():
    if isinstance(item, pcbnew.PCB_VIA):
        vias.append({"at": point(item.GetPosition()), "drill": mm(item.GetDrillValue()),
                     "diameter": mm(item.GetWidth()), "net": item.GetNetname()})
    else:
        tracks.append({"start": point(item.GetStart()), "end": point(item.GetEnd()), "width": mm(item.GetWidth()),
                       "layer": item.GetLayerName(), "net": item.GetNetname()})
pads = []
for footprint in board.GetFootprints():
    for pad in footprint.Pads():
        pads.append({"reference": footprint.GetReference(), "number": pad.GetNumber(), "at": point(pad.GetPosition()),
                     "layers": [board.GetLayerName(layer) for layer in pad.GetLayerSet().CuStack()],
                     "net": pad.GetNetname()})
outline = []
for drawing in board.GetDrawings():
    if drawing.GetLayerName() == "Edge.Cuts":
        outline += [point(drawing.GetStart()), point(drawing.GetEnd())]
nets = sorted(str(name) for name in board.GetNetsByName().keys() if str(name))
json.dump({"tracks": tracks, "vias": vias, "pads": pads, "outline": outline, "nets": nets}, sys.stdout)

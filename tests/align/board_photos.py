"""The pairs the alignment and lens tables line up: made up by tessarine-sample-board, or,
with `--board NAME`, a real board of tests/align/boards rendered by gerbv into layer
pictures and photographed by the same generator. A real board's layers and photos are kept
in a cache folder (the build folder's), so only the first run pays for them."""
import hashlib
import os
import re
import subprocess
import sys

SIZE = "2000x1500"
BOARDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "boards")


def photograph(sample_board, cache, folder, options):
    """The pair the options describe in folder; a real board's layers are rendered first,
    and its pair is kept in the cache for the next run."""
    if "--board" not in options:
        subprocess.run([sample_board, "--size", SIZE, *options, folder], check=True, stdout=subprocess.DEVNULL)
        return folder
    at = options.index("--board")
    board, conditions = options[at + 1], options[:at] + options[at + 2:]
    layers = os.path.join(cache, "layers", board)
    subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "render_board_layers.py"),
                    os.path.join(BOARDS, board), layers], check=True)
    pair = os.path.join(cache, "pairs", re.sub(r"[^A-Za-z0-9.]+", "_", " ".join([board] + conditions)))
    options = ["--layers", layers] + ([] if "--size" in conditions else ["--size", SIZE]) + conditions
    # The pair is made again when the options, the layers or the generator change.
    with open(sample_board, "rb") as f:
        made_by = hashlib.sha256(f.read()).hexdigest()
    with open(os.path.join(layers, "layers.json"), encoding="utf-8") as f:
        made_by += " " + f.read()
    stamp, wanted = os.path.join(pair, "made-by.txt"), made_by + " " + " ".join(options)
    if not (os.path.exists(stamp) and open(stamp, encoding="utf-8").read() == wanted):
        subprocess.run([sample_board, *options, pair], check=True, stdout=subprocess.DEVNULL)
        with open(stamp, "w", encoding="utf-8") as f:
            f.write(wanted)
    return pair

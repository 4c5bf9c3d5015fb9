#!/usr/bin/env python3
"""End-to-end test of the Windows build: tessarine.exe under Wine, driven like a user would.

Usage: run_e2e_wine.py PATH/TO/tessarine.exe [--sample-board PATH/TO/tessarine-sample-board]
                       [--screenshots DIR]

The same walks as run_e2e.py, on the same X server and checked at the same pixels;
files are chosen in the Windows file dialog by typing their Z:\\ path into its name field
(pasting it, for the picture in a folder named with a letter beyond ASCII).
Each run starts from a new Wine prefix, removed afterwards, so nothing of an earlier run
or of the user's own ~/.wine takes part.
"""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

import run_e2e
from run_e2e import E2EFailure


class WineSystem:
    """The Windows build, run by Wine in the prefix given."""

    def __init__(self, prefix):
        self.prefix = prefix

    def environment(self):
        env = dict(os.environ)
        env["WINEPREFIX"] = self.prefix
        # Wine would offer to download .NET and the HTML engine; the program needs neither.
        # Its menu builder would copy Start menu entries and file associations made in the
        # prefix into the Linux user's own menus and MIME settings, outside the prefix.
        env["WINEDLLOVERRIDES"] = "mscoree,mshtml,winemenubuilder.exe="
        env["WINEDEBUG"] = "-all"
        return env

    def command(self, binary):
        return ["wine", binary]

    def shown_path(self, path):
        # Wine shows the Linux root as drive Z:.
        return "Z:" + path.replace("/", "\\")

    def enter_path(self, path):
        # The dialog opens with the focus in its file name field, which takes a whole path.
        run_e2e.enter_text(path)

    def start(self):
        subprocess.run(["wineboot", "--init"], env=self.environment(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        # wineserver outlives the program for a while; end it so the prefix can go.
        subprocess.run(["wineserver", "--kill"], env=self.environment(), check=False)


@contextlib.contextmanager
def wine_system():
    if not shutil.which("wine"):
        raise E2EFailure("wine is not installed (scripts/install-deps installs it)")
    prefix = tempfile.mkdtemp(prefix="tessarine-wine-")
    system = WineSystem(prefix)
    try:
        system.start()
        yield system
    finally:
        system.stop()
        shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run_e2e.main(wine_system, __doc__))

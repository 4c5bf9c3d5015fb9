#!/usr/bin/env python3
"""Test of the Windows installer under Wine, in a new Wine prefix, once per kind of install:
for the current user (the default, no administrator rights) and, with /AllUsers, for the
whole machine. Each is a silent install, then the program's files, the Start menu entry,
the .tessarine association and the uninstall entry are checked, then a silent uninstall
must leave no file and no registry key of the install behind.

`start board.tessarine` must bring up the window with the session's picture. Wine looks up
associations in the machine's classes only (it does not merge the user's
HKCU\\Software\\Classes into HKEY_CLASSES_ROOT as Windows does), so there `start` can follow
the machine-wide install's association only; the per-user one is checked in the registry.

Usage: run_windows_installer.py PATH/TO/tessarine-<version>-windows-x64-setup.exe

Uses $DISPLAY when set, otherwise a private Xvfb. The prefix is removed afterwards.
"""

import os
import shutil
import subprocess
import sys
import tempfile

import run_e2e
from run_e2e import E2EFailure, log, wait_for
from run_e2e_wine import wine_system
from opened_session import expect_session_opened, write_session

PROG_ID = "Tessarine.Session"
CLASSES = r"Software\Classes"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessarine"
# What an install adds to its registry root, key by key: (key, value name or None for the
# default value, what it must hold, with {dir} for the install folder).
REGISTRY = [
    (CLASSES + r"\.tessarine", None, PROG_ID),
    (CLASSES + "\\" + PROG_ID + r"\shell\open\command", None, '"{dir}\\tessarine.exe" "%1"'),
    (CLASSES + "\\" + PROG_ID + r"\DefaultIcon", None, r"{dir}\tessarine.ico"),
    (UNINSTALL_KEY, "UninstallString", r'"{dir}\uninstall.exe"'),
    (UNINSTALL_KEY, "QuietUninstallString", r'"{dir}\uninstall.exe" /S'),
]
# The installed tree; the licences folder is checked to be there and not empty.
INSTALLED_FILES = ["tessarine.exe", "tessarine.ico", "README.md", "uninstall.exe"]


class Kind:
    """One kind of install: its options, registry root, folders and whether Wine's `start`
    can follow its association."""

    def __init__(self, name, options, root, program_folder, start_menu_folder, opens_with_start):
        self.name, self.options, self.root = name, options, root
        self.program_folder, self.start_menu_folder = program_folder, start_menu_folder
        self.opens_with_start = opens_with_start


KINDS = [
    Kind("for the current user", [], "HKCU", r"%LOCALAPPDATA%\Programs", r"%APPDATA%", False),
    Kind("for all users", ["/AllUsers"], "HKLM", r"%ProgramFiles%", r"%ProgramData%", True),
]


class Prefix:
    """Commands, paths and the registry inside the Wine prefix of system."""

    def __init__(self, system):
        self.system = system

    def run(self, *command, check=True):
        result = subprocess.run(["wine", *command], env=self.system.environment(), capture_output=True,
                                text=True, errors="replace")
        if check and result.returncode != 0:
            raise E2EFailure(f"wine {' '.join(command)} ended with status {result.returncode}: "
                             f"{result.stderr.strip()[-1000:]}")
        return result

    def folder(self, windows):
        """A Windows path with %VARIABLES%, expanded, as (Windows path, Linux path)."""
        windows = self.run("cmd", "/c", f"echo {windows}").stdout.strip()
        linux = subprocess.run(["winepath", "-u", windows], env=self.system.environment(), capture_output=True,
                               text=True, check=True).stdout.strip()
        return windows, linux.rstrip("/")

    def registry_value(self, key, name):
        """The value's data, or None when the key or the value does not exist."""
        result = self.run("reg", "query", key, *(["/v", name] if name else ["/ve"]), check=False)
        if result.returncode != 0:
            return None
        for line in result.stdout.splitlines():
            fields = line.strip().split(None, 2)
            if len(fields) == 3 and fields[1].startswith("REG_"):
                return fields[2]
        return None

    def key_exists(self, key):
        return self.run("reg", "query", key, check=False).returncode == 0

    def registry_tree(self, key):
        """Every line of `reg query key /s`: the keys below key and their values."""
        return {line for line in self.run("reg", "query", key, "/s", check=False).stdout.splitlines() if line.strip()}

    def files(self):
        """Every file and folder of drive C but Windows' own folder and the temporary ones,
        where Wine keeps caches of its own and the uninstaller the copy of itself that it
        runs from (Windows deletes it at the next start)."""
        drive = os.path.join(self.system.prefix, "drive_c")
        found = set()
        for root, folders, names in os.walk(drive):
            folders[:] = [f for f in folders if f.lower() not in ("temp", "windows")]
            found.update(os.path.relpath(os.path.join(root, n), drive) for n in folders + names)
        return found


def check_installed(prefix, kind, install_dir):
    install_dir_linux = prefix.folder(install_dir)[1]
    missing = [name for name in INSTALLED_FILES if not os.path.isfile(os.path.join(install_dir_linux, name))]
    licences = os.path.join(install_dir_linux, "licences")
    if not os.path.isdir(licences) or not os.listdir(licences):
        missing.append("licences\\")
    start_menu = prefix.folder(kind.start_menu_folder + r"\Microsoft\Windows\Start Menu\Programs")[1]
    if not os.path.isfile(os.path.join(start_menu, "Tessarine.lnk")):
        missing.append("the Start menu entry")
    if missing:
        raise E2EFailure(f"not installed {kind.name}: {missing}")
    log(f"ok: installed {kind.name} into {install_dir}, with a Start menu entry")
    wrong = []
    for key, name, expected in REGISTRY:
        expected = expected.format(dir=install_dir)
        actual = prefix.registry_value(kind.root + "\\" + key, name)
        if actual != expected:
            wrong.append(f"  {kind.root}\\{key} {name or '(default)'}: {actual!r}, expected {expected!r}")
    if wrong:
        raise E2EFailure(f"registry after the install {kind.name}:\n" + "\n".join(wrong))
    log(f"ok: the association and the uninstall entry are in {kind.root}")


def uninstall(prefix, kind, install_dir):
    """Runs the uninstaller silently and waits for it to finish: it copies itself out of
    the folder it deletes and goes on from there, so its first process ends at once."""
    prefix.run(install_dir + r"\uninstall.exe", "/S")
    wait_for(lambda: not prefix.key_exists(kind.root + "\\" + UNINSTALL_KEY), "the uninstaller to finish",
             timeout=60, interval=0.5)


def check_kind(system, prefix, kind, setup, workdir):
    """One install, the session opened through it where Wine can, one uninstall."""
    install_dir = prefix.folder(kind.program_folder)[0] + r"\Tessarine"
    files_before = prefix.files()
    classes_before = prefix.registry_tree(kind.root + "\\" + CLASSES)

    prefix.run(setup, "/S", *kind.options)
    check_installed(prefix, kind, install_dir)
    if kind.opens_with_start:
        expect_session_opened(system, ["wine", "cmd", "/c", "start", "/wait"], workdir)

    uninstall(prefix, kind, install_dir)
    left = sorted(prefix.files() - files_before)
    if left:
        raise E2EFailure(f"files left by the uninstaller {kind.name}:\n  " + "\n  ".join(left))
    keys_left = [key for key, _, _ in REGISTRY if prefix.key_exists(kind.root + "\\" + key)]
    classes_left = sorted(prefix.registry_tree(kind.root + "\\" + CLASSES) - classes_before)
    if keys_left or classes_left:
        raise E2EFailure(f"registry keys left by the uninstaller {kind.name}: {keys_left}\n  " +
                         "\n  ".join(classes_left))
    log(f"ok: uninstalled {kind.name}, no file and no key left")


def run(setup, workdir):
    with wine_system() as system:
        prefix = Prefix(system)
        write_session(workdir, system.shown_path)
        for kind in KINDS:
            check_kind(system, prefix, kind, setup, workdir)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    setup = os.path.abspath(sys.argv[1])
    workdir = os.path.realpath(tempfile.mkdtemp(prefix="tessarine installer "))
    try:
        with run_e2e.x_display():
            run(setup, workdir)
    except E2EFailure as failure:
        print(f"[installer] FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    log("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())

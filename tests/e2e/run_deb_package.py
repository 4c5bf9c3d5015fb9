#!/usr/bin/env python3
"""Test of the Debian package: installs it system-wide, checks what a desktop sees of it
(the session file type, its icon, the program that opens it), opens a session with
xdg-open and sees the window show it, then removes the package and checks that the type
went with it.

Usage: run_deb_package.py FOLDER   (the folder holding the one tessarine_*.deb to test)

Needs root, or sudo without a password, since apt installs into the system; without
either, or when a tessarine package is installed already (which this test would then
replace and remove), it reports itself skipped (status 77). The package is removed
whatever happens. Uses $DISPLAY when set, otherwise a private Xvfb.
"""

import contextlib
import fcntl
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

import run_e2e
from run_e2e import E2EFailure, log
from opened_session import SESSION_NAME, expect_session_opened, write_session

SKIPPED = 77
SESSION_TYPE = "application/x-tessarine"
# What the package puts in the system's databases once its triggers have run.
MIME_DATABASE_ENTRY = "/usr/share/mime/application/x-tessarine.xml"
MIME_ICONS = "/usr/share/mime/icons"
ICONS = [f"/usr/share/icons/hicolor/{size}x{size}/apps/tessarine.png" for size in (48, 64, 128, 256)] + [
    "/usr/share/icons/hicolor/scalable/apps/tessarine.svg"]
COPYRIGHT = "/usr/share/doc/tessarine/copyright"
# Two runs of this test on one machine would install and remove under each other's feet.
LOCK = os.path.join(tempfile.gettempdir(), "tessarine-package-test.lock")


def privileged():
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and subprocess.run(["sudo", "-n", "true"], capture_output=True).returncode == 0:
        return ["sudo", "-n"]
    return None


def package_present():
    """Whether dpkg holds the package in any state, a half-done install included."""
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "tessarine"], capture_output=True, text=True)
    return result.returncode == 0 and "not-installed" not in result.stdout


def apt(prefix, *args):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    result = subprocess.run(prefix + ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300", *args],
                            capture_output=True, text=True, env=env)
    if result.returncode != 0:
        raise E2EFailure(f"apt-get {' '.join(args)} failed:\n{result.stdout[-2000:]}{result.stderr[-2000:]}")


@contextlib.contextmanager
def installed(prefix, deb):
    """The package installed for the block's length, removed afterwards even on failure."""
    try:
        apt(prefix, "install", "--no-install-recommends", deb)
        log(f"installed {os.path.basename(deb)}")
        yield
    finally:
        if package_present():
            apt(prefix, "purge", "tessarine")
            log("removed the package")


def desktop_environment(home):
    """A desktop session of no particular kind (xdg-utils' own generic rules), with the
    user's own settings out of the way so that only the system's databases answer."""
    env = run_e2e.LinuxSystem().environment()
    for name in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                 "BROWSER", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"):
        env.pop(name, None)
    env["XDG_DATA_HOME"] = os.path.join(home, "data")
    env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
    return env


class Desktop:
    """Asks what xdg-utils, as a desktop would, makes of files and types."""

    def __init__(self, env):
        self.env = env

    def environment(self):
        return self.env

    def query(self, *args):
        result = subprocess.run(["xdg-mime", "query", *args], capture_output=True, text=True, env=self.env)
        return result.stdout.strip()

    def file_type(self, path):
        return self.query("filetype", path).split(";")[0]

    def default_program(self, mime_type):
        return self.query("default", mime_type)


def type_cases(folder, session):
    """(file, the type a desktop must give it) for files a user may meet."""
    with open(session, encoding="utf-8") as f:
        content = f.read()
    cases = []
    for name, text, expected in (
            (SESSION_NAME, None, SESSION_TYPE),
            ("BOARD.TESSARINE", "{}\n", SESSION_TYPE),  # known by its name, in any letter case
            ("board backup", content, SESSION_TYPE),   # a session without the ending: by its content
            ("notes.json", json.dumps({"format": "notes"}), "application/json")):  # other JSON stays JSON
        path = os.path.join(folder, name)
        if text is not None:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        cases.append((path, expected))
    return cases


def check_types(desktop, cases, what):
    wrong = [f"  {os.path.basename(p)}: {desktop.file_type(p)!r}, expected {t!r}"
             for p, t in cases if desktop.file_type(p) != t]
    if wrong:
        raise E2EFailure(f"file types {what}:\n" + "\n".join(wrong))
    log(f"ok: file types {what}")


def check_installed(desktop, cases):
    check_types(desktop, cases, "with the package installed")
    program = desktop.default_program(SESSION_TYPE)
    if program != "tessarine.desktop":
        raise E2EFailure(f"sessions open with {program!r}, expected tessarine.desktop")
    if not os.path.exists(MIME_DATABASE_ENTRY):
        raise E2EFailure(f"the MIME database has no {MIME_DATABASE_ENTRY}")
    with open(MIME_ICONS, encoding="utf-8") as f:
        if f"{SESSION_TYPE}:tessarine" not in f.read().splitlines():
            raise E2EFailure(f"{MIME_ICONS} does not give sessions the program's icon")
    missing_icons = [icon for icon in ICONS if not os.path.exists(icon)]
    if missing_icons:
        raise E2EFailure(f"icons not installed: {missing_icons}")
    log("ok: sessions open with tessarine.desktop and show its icon")
    check_copyright()


def copyright_paragraphs(text):
    """The paragraphs of a machine-readable copyright file, each a dict of its fields;
    a field's continuation lines start with a space."""
    paragraphs = []
    for block in text.strip().split("\n\n"):
        fields, name = {}, None
        for line in block.splitlines():
            if line.startswith(" ") and name:
                fields[name] += "\n" + line[1:]
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def check_copyright():
    with open(COPYRIGHT, encoding="utf-8") as f:
        paragraphs = copyright_paragraphs(f.read())
    if not paragraphs[0].get("Format", "").startswith("https://www.debian.org/doc/packaging-manuals/copyright-format/"):
        raise E2EFailure(f"{COPYRIGHT} is not in the machine-readable format")
    licences = {p["License"].split("\n")[0]: p["License"] for p in paragraphs[1:] if "Files" not in p}
    files = {p["Files"]: p["License"].split("\n")[0] for p in paragraphs[1:] if "Files" in p}
    if files.get("*") != "Expat" or "Permission is hereby granted" not in licences.get("Expat", ""):
        raise E2EFailure(f"{COPYRIGHT} does not give the program's MIT licence with its text")
    if "OFL-1.1" not in files.get("src/platform/font.cpp", "") or "SIL OPEN FONT LICENSE" not in licences.get("OFL-1.1", ""):
        raise E2EFailure(f"{COPYRIGHT} does not give Unifont's glyphs under the SIL Open Font License with its text")
    named = {name for value in files.values() for name in value.replace(" or ", " and ").split(" and ")}
    if named - licences.keys():
        raise E2EFailure(f"{COPYRIGHT} names licences without their text: {sorted(named - licences.keys())}")
    log("ok: the copyright file gives every licence it names")


def check_removed(desktop, cases):
    session_path = cases[0][0]
    if desktop.file_type(session_path) == SESSION_TYPE or os.path.exists(MIME_DATABASE_ENTRY):
        raise E2EFailure("the session type outlived the package")
    if desktop.default_program(SESSION_TYPE):
        raise E2EFailure(f"sessions still open with {desktop.default_program(SESSION_TYPE)!r}")
    log("ok: the session type and its program went with the package")


def run(deb, prefix):
    workdir = os.path.realpath(tempfile.mkdtemp(prefix="tessarine package "))
    try:
        desktop = Desktop(desktop_environment(workdir))
        session = write_session(workdir, lambda p: p)
        cases = type_cases(workdir, session)
        with installed(prefix, deb):
            check_installed(desktop, cases)
            with run_e2e.x_display():
                expect_session_opened(desktop, ["xdg-open"], workdir)
        check_removed(desktop, cases)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    debs = glob.glob(os.path.join(sys.argv[1], "tessarine_*.deb"))
    if len(debs) != 1:
        print(f"[package] expected one tessarine_*.deb in {sys.argv[1]}, found {debs}", file=sys.stderr)
        return 1
    prefix = privileged()
    if prefix is None:
        print("[package] SKIPPED: installing the package needs root or sudo without a password")
        return SKIPPED
    with open(LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if package_present():
            print("[package] SKIPPED: a tessarine package is installed on this machine; "
                  "this test would replace and remove it")
            return SKIPPED
        try:
            run(os.path.abspath(debs[0]), prefix)
        except E2EFailure as failure:
            print(f"[package] FAILED: {failure}", file=sys.stderr)
            return 1
    log("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())

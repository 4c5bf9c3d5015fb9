#!/usr/bin/env python3
"""End-to-end test: the real tessarine binary, driven from outside like a user would.

Usage: run_e2e.py PATH/TO/tessarine [--sample-board PATH/TO/tessarine-sample-board]
                  [--screenshots DIR]

Everything goes through the X server: xdotool moves the mouse and types, the real GTK
file dialog chooses the files, screenshots are read back at known pixels, and the
window is closed with the WM_DELETE_WINDOW message a window manager's close button
sends. Uses $DISPLAY when it is set (scripts/test runs the tests inside xvfb-run),
otherwise starts a private Xvfb.

Two walks: one with flat-coloured pictures whose every pixel the checks can predict,
and, given the sample generator, one with a generated pair of board photographs lined up
on their true corners. Screenshots of the second (both image tabs, the Blend view zoomed
in with perspective and marks) are written as PNG into the directory given by
--screenshots or $TESSARINE_SCREENSHOT_DIR, when either is set.

The walks themselves do not depend on the system: run_e2e_wine.py runs the same ones
on the Windows build under Wine, with the Windows file dialog.
"""

import argparse
import contextlib
import json
import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

TITLE = "Tessarine [v0.1 Quillon]"
# Picture B's folder holds a letter outside ASCII and outside the Windows-1252 code page,
# so its path travels through the dialog, the program's output and the loader as UTF-8.
B_FOLDER = "face \u03bb"
WIN_W, WIN_H = 1024, 768

# Theme colours and overlay colours the checks expect.
PANEL = (31, 31, 31)
TAB_SELECTED = (55, 55, 61)
TAB_IDLE = (22, 22, 22)
TAB_UNDERLINE = (55, 95, 125)
TOAST = (80, 160, 220)
MODAL_TITLE = (55, 55, 61)
DIMMED_PANEL = tuple(round(c * 0.3) for c in PANEL)  # black at alpha 0.7 over the panel
HANDLE = (128, 0, 0)
HANDLE_ALPHA = 0.7
QUAD_FILL = (0, 128, 0)
QUAD_FILL_ALPHA = 0.3

# Window coordinates of the controls (default theme: spacing 4, widgets 24 high).
TAB_CENTRES = {"Image A": (174, 36), "Image B": (511, 36), "Blend": (848, 36)}
TAB_FACE_PIXEL = {"Image A": (14, 28), "Image B": (351, 28), "Blend": (688, 28)}
LOAD_BUTTON = (90, 76)
FLIP_X = (20, 148)
ROTATION_BOX = (848, 148)
ROTATION_ITEMS = {0: (782, 172), 90: (782, 196)}
SLIDER_X0, SLIDER_W, SLIDER_Y = 514, 502, 64
MARK_ROW_Y = 112
SWATCH_RED, SWATCH_GREEN = 1, 2
CLEAR_COLUMN, UNDO_COLUMN = 12, 14
LOAD_ERROR_OK = (512, 431)
PROMPT_DISCARD = (512, 403)  # the middle of the "Save changes?" dialog's three buttons
RESTORE_BUTTON = (417, 403)  # the first of the "Restore unsaved changes?" dialog's two buttons
BLEND_ERROR_OK = (512, 403)
PANEL_PIXEL = (500, 170)      # plain panel between the controls and the canvas
MODAL_TITLE_PIXEL = (690, 332)
TOAST_PIXEL = (14, 740)       # left end of the bar over the canvas, clear of the centred text
NEUTRAL = (1019, 168)         # over no widget, no handle and outside the mark area
PATH_TEXT_TOP = 96            # the top of the path field's text row
PATH_TEXT = (220, 220, 220)
UNIFONT_HEX = "/usr/share/unifont/unifont.hex"
PERSPECTIVE_BOX = (20, 152)   # the "Perspective" checkbox in the band above the Blend view
DIFFERENCE_BOX = (146, 152)   # and the "Difference" one beside it
ZOOM_STEPS_PER_DOUBLING, MAX_ZOOM_STEP = 4, 24

CANVAS_X, CANVAS_Y, CANVAS_W, CANVAS_H = 10, 180, 1004, 578
# The loupe: its size, magnification and frame; the crosshair's colour.
LOUPE_SIZE, LOUPE_ZOOM, LOUPE_MARGIN = 161, 8, 8
LOUPE_FRAME = (255, 255, 255)
CROSSHAIR = (0, 255, 255)
DEFAULT_CORNERS = [(270, 250), (724, 250), (724, 568), (270, 568)]
# Points of the image tabs outside the corner quadrilateral, one per picture quadrant.
IMAGE_TAB_PROBES = [(100, 220), (900, 220), (100, 700), (900, 700)]

BLEND_KEYS = {"S": 0.5, "C": 1.0}

# Flat quadrant colours (top-left, top-right, bottom-left, bottom-right): every
# quadrant of either picture differs from every other, so each check is specific.
PICTURE_A = ((200, 40, 40), (40, 200, 60), (50, 60, 210), (230, 220, 50))
PICTURE_B = ((20, 180, 190), (190, 90, 20), (240, 240, 240), (110, 20, 130))


class E2EFailure(Exception):
    pass


def log(message):
    print(f"[e2e] {message}", flush=True)


def wait_for(condition, what, timeout=15.0, interval=0.1):
    """Polls condition() until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise E2EFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


# ---------------------------------------------------------------- test pictures

def quadrant_pixels(width, height, colours):
    rows = []
    for y in range(height):
        top = y < height // 2
        left_colour = colours[0] if top else colours[2]
        right_colour = colours[1] if top else colours[3]
        rows.append(bytes(left_colour) * (width // 2) + bytes(right_colour) * (width - width // 2))
    return rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def write_jpeg(path, width, height, rows):
    ppm = b"P6 %d %d 255\n" % (width, height) + b"".join(rows)
    subprocess.run(["convert", "ppm:-", "-quality", "100", "-sampling-factor", "1x1", path],
                   input=ppm, check=True)


def decoded_quadrant_colours(path, width, height):
    """The colours a JPEG decoder gives at the quadrant centres (lossy coding shifts them)."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    image = Screenshot(ppm, 0, 0)
    return tuple(image.pixel(x, y) for y in (height // 4, 3 * height // 4) for x in (width // 4, 3 * width // 4))


# ---------------------------------------------------------------- screen access

class Screenshot:
    """A binary PPM of the window (or any image) with pixel lookup in window coordinates."""

    def __init__(self, ppm, origin_x, origin_y):
        fields = []
        pos = 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos)
                continue
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise E2EFailure(f"unexpected screenshot format {fields}")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1:]
        self.origin = (origin_x, origin_y)

    def pixel(self, x, y):
        x, y = x - self.origin[0], y - self.origin[1]
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])


class LinuxSystem:
    """The Linux build: started as it is; files are chosen in GTK's file chooser."""

    def command(self, binary):
        return [binary]

    def environment(self):
        env = dict(os.environ)
        env.setdefault("GSETTINGS_BACKEND", "memory")
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        return env

    def shown_path(self, path):
        """The path as the dialog takes it and the program prints it."""
        return path

    def enter_path(self, path):
        """Puts path into the focused dialog's field for a whole path."""
        # GTK's chooser opens its location entry on Ctrl+L.
        xdotool("key", "--delay", "50", "ctrl+l")
        time.sleep(0.3)
        enter_text(path)


class App:
    """The running program, its window and its standard output."""

    def __init__(self, system, binary, workdir, arguments=()):
        self._start(system, binary, workdir, arguments)
        try:
            self.window = wait_for(self._find_window, "the Tessarine window")
        except E2EFailure as failure:
            # Once in a long CI run, under the sanitizers, a start on the virtual X server
            # found no OpenGL 3.3 context although every start before and after it did
            # (the machine's software OpenGL, not the program: it never reproduced alone).
            # Such a start is tried once more; any other early end fails the walk.
            if "OpenGL 3.3 is not available" not in str(failure):
                raise
            log(f"started again: {failure}")
            self._start(system, binary, workdir, arguments)
            self.window = wait_for(self._find_window, "the Tessarine window")
        self.x, self.y = self._window_origin()
        log(f"window {self.window} at ({self.x}, {self.y})")

    def _start(self, system, binary, workdir, arguments):
        self.stderr_file = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(system.command(binary) + list(arguments), cwd=workdir, env=system.environment(),
                                     stdout=subprocess.PIPE, stderr=self.stderr_file, text=True,
                                     encoding="utf-8", errors="replace")
        self.lines = []
        self.reader = threading.Thread(target=self._read_stdout, daemon=True)
        self.reader.start()

    def _read_stdout(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def _find_window(self):
        if self.proc.poll() is not None:
            raise E2EFailure(f"tessarine exited early with status {self.proc.returncode}\n{self.stderr_tail()}")
        found = xdotool("search", "--onlyvisible", "--name", "^Tessarine", check=False).split()
        return found[0] if found else None

    def _window_origin(self):
        shell = xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in shell.splitlines() if "=" in line)
        if (int(values["WIDTH"]), int(values["HEIGHT"])) != (WIN_W, WIN_H):
            raise E2EFailure(f"window is {values['WIDTH']} x {values['HEIGHT']}, expected {WIN_W} x {WIN_H}")
        return int(values["X"]), int(values["Y"])

    def stderr_tail(self, limit=4000):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode(errors="replace")[-limit:]

    # ---- input

    def move(self, x, y):
        xdotool("mousemove", "--sync", str(self.x + x), str(self.y + y))

    def click(self, x, y):
        # Input is sampled once per frame, so the press and the release must each last
        # over at least one frame. Frames are 33 ms apart but can run late on a busy
        # machine with the sanitized build, so both are held far longer than that.
        self.move(x, y)
        time.sleep(0.1)
        xdotool("mousedown", "1")
        time.sleep(0.25)
        xdotool("mouseup", "1")
        time.sleep(0.2)

    def drag(self, start, end, step=2, while_held=None):
        """Presses at start, moves to end in steps of at most `step` pixels and releases
        there; while_held() runs with the button still held at the end."""
        self.move(*start)
        time.sleep(0.1)
        xdotool("mousedown", "1")
        time.sleep(0.25)
        x, y = start
        while (x, y) != end:
            x += max(-step, min(step, end[0] - x))
            y += max(-step, min(step, end[1] - y))
            self.move(x, y)
            time.sleep(0.05)
        time.sleep(0.25)
        if while_held:
            while_held()
        xdotool("mouseup", "1")
        time.sleep(0.2)

    def press_key(self, key):
        xdotool("windowfocus", "--sync", self.window)
        xdotool("key", "--delay", "100", key)

    def close(self):
        send_delete_window(int(self.window))

    # ---- output

    def screenshot(self):
        ppm = subprocess.run(["import", "-silent", "-window", "root", "-crop",
                              f"{WIN_W}x{WIN_H}+{self.x}+{self.y}", "+repage", "-depth", "8", "ppm:-"],
                             capture_output=True, check=True).stdout
        return Screenshot(ppm, 0, 0)

    def save_screenshot(self, path):
        subprocess.run(["import", "-silent", "-window", "root", "-crop",
                        f"{WIN_W}x{WIN_H}+{self.x}+{self.y}", "+repage", "-depth", "8", path], check=True)
        log(f"saved {path}")

    def wait_for_line(self, expected, index, timeout=15.0):
        wait_for(lambda: len(self.lines) > index, f"standard output line {index + 1} ({expected!r})", timeout)
        if self.lines[index] != expected:
            raise E2EFailure(f"standard output line {index + 1} is {self.lines[index]!r}, expected {expected!r}")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("client_message", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


@contextlib.contextmanager
def xlib_connection(purpose):
    """Plain Xlib through ctypes, with the signatures used here; needs no Python binding for X."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(None)
    if not connection:
        raise E2EFailure(f"cannot open the X display to {purpose}")
    try:
        yield xlib, connection
    finally:
        xlib.XCloseDisplay(connection)


def send_delete_window(window):
    """Sends WM_DELETE_WINDOW, as a window manager's close button does.

    `xdotool windowclose` would destroy the window instead, which is not a close request."""
    with xlib_connection("send WM_DELETE_WINDOW") as (xlib, connection):
        event = XEvent()
        message = event.client_message
        message.type = 33  # ClientMessage
        message.window = window
        message.message_type = xlib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        message.data[1] = 0  # CurrentTime
        if not xlib.XSendEvent(connection, window, 0, 0, ctypes.byref(event)):
            raise E2EFailure("XSendEvent failed")
        xlib.XFlush(connection)


def enter_text(text):
    """Types text into the focused field, key by key, letters beyond ASCII included."""
    subprocess.run([helper_path("keyboard.py"), "type", text], check=True)


def helper_path(name):
    """A helper script beside this one; they run on Debian's python3 with python3-xlib."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), name)


def xdotool(*args, check=True):
    # xdotool reads the text it types in the locale's encoding, and the paths are UTF-8.
    env = dict(os.environ, LC_ALL="C.UTF-8")
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True, env=env)
    if check and result.returncode != 0:
        raise E2EFailure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


# ---------------------------------------------------------------- pixel checks

def close_to(actual, expected, tolerance):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def mix(over, under, alpha):
    return tuple(alpha * o + (1 - alpha) * u for o, u in zip(over, under))


def expect_pixels(app, checks, what, timeout=10.0):
    """Waits until every (point, colour, tolerance) check holds in one screenshot."""
    last = {}

    def all_hold():
        shot = app.screenshot()
        last["shot"] = shot
        return all(close_to(shot.pixel(*p), c, t) for p, c, t in checks)

    try:
        wait_for(all_hold, what, timeout, interval=0.15)
    except E2EFailure:
        shot = last["shot"]
        details = "\n".join(f"  at {p}: got {shot.pixel(*p)}, expected {tuple(round(v) for v in c)} +-{t}"
                            for p, c, t in checks if not close_to(shot.pixel(*p), c, t))
        raise E2EFailure(f"{what}:\n{details}") from None
    log(f"ok: {what}")
    return last["shot"]


def unifont_glyph(letter):
    """The letter's rows (as integers, leftmost pixel highest) and width, from GNU Unifont,
    which the program draws letters beyond its console font with."""
    prefix = f"{ord(letter):04X}:"
    with open(UNIFONT_HEX) as hex_file:
        for line in hex_file:
            if line.startswith(prefix):
                bits = line.strip()[len(prefix):]
                width = len(bits) // 4
                digits = width // 4
                return [int(bits[r * digits:(r + 1) * digits], 16) for r in range(16)], width
    raise E2EFailure(f"no glyph for {letter!r} in {UNIFONT_HEX}")


def expect_path_letter(app, letter):
    """Waits until the path field shows the letter: its glyph, pixel for pixel, somewhere
    along the field's text row."""
    rows, width = unifont_glyph(letter)

    def at(shot, x):
        return all((shot.pixel(x + c, PATH_TEXT_TOP + r) == PATH_TEXT) == bool(rows[r] >> (width - 1 - c) & 1)
                   for r in range(16) for c in range(width))

    def shown():
        shot = app.screenshot()
        return any(at(shot, x) for x in range(8, WIN_W - 8 - width))

    wait_for(shown, f"the path field shows {letter!r}", timeout=10.0, interval=0.3)
    log(f"ok: the path field shows {letter!r}")


def tab_checks(selected):
    checks = []
    for name, point in TAB_FACE_PIXEL.items():
        checks.append((point, TAB_SELECTED if name == selected else TAB_IDLE, 1))
    face_x = TAB_FACE_PIXEL[selected][0]
    checks.append(((face_x, 46), TAB_UNDERLINE, 1))
    return checks


def no_modal_checks():
    return [(PANEL_PIXEL, PANEL, 1)]


def modal_checks():
    return [(PANEL_PIXEL, DIMMED_PANEL, 2), (MODAL_TITLE_PIXEL, MODAL_TITLE, 1)]


class Orientation:
    def __init__(self, flip_x=False, flip_y=False, rotation=0):
        self.flip_x, self.flip_y, self.rotation = flip_x, flip_y, rotation

    def picture_point(self, cx, cy):
        """The picture position (u, v in 0..1) shown at canvas point (cx, cy)."""
        if self.rotation == 0:
            u, v = cx / CANVAS_W, cy / CANVAS_H
            if self.flip_x:
                u = 1 - u
            if self.flip_y:
                v = 1 - v
        else:  # a quarter turn clockwise: the picture's top edge is the canvas's right edge
            v = 1 - cx / CANVAS_W
            u = cy / CANVAS_H
            if self.flip_x:
                u = 1 - u
            if self.flip_y:
                v = 1 - v
        return u, v


def quadrant_colour(colours, u, v, margin):
    """The picture colour at (u, v), or None when it lies within margin of the seam."""
    if abs(u - 0.5) < margin or abs(v - 0.5) < margin:
        return None
    return colours[(2 if v > 0.5 else 0) + (1 if u > 0.5 else 0)]


def canvas_colour(colours, orientation, wx, wy):
    u, v = orientation.picture_point(wx - CANVAS_X + 0.5, wy - CANVAS_Y + 0.5)
    return quadrant_colour(colours, u, v, 0.02)


def image_tab_checks(colours, orientation):
    return [(p, canvas_colour(colours, orientation, *p), 2) for p in IMAGE_TAB_PROBES]


def handle_checks(corners, colours, orientation):
    """A pixel of each handle disc outside the quadrilateral and the label."""
    checks = []
    # Outward from the quad: up-left of corner 0, up-right of 1, down-right of 2, down-left of 3.
    for (x, y), (dx, dy) in zip(corners, [(-6, -6), (5, -6), (5, 5), (-6, 5)]):
        px, py = x + dx, y + dy
        under = canvas_colour(colours, orientation, px, py)
        checks.append(((px, py), mix(HANDLE, under, HANDLE_ALPHA), 3))
    return checks


def loupe_checks(handle, colours, orientation):
    """The loupe for a handle at window position `handle`: in the canvas corner away from
    it, framed, with the crosshair, showing the picture around the handle 8x enlarged."""
    left = CANVAS_X + LOUPE_MARGIN if handle[0] >= CANVAS_X + CANVAS_W / 2 else CANVAS_X + CANVAS_W - LOUPE_MARGIN - LOUPE_SIZE
    top = CANVAS_Y + LOUPE_MARGIN if handle[1] >= CANVAS_Y + CANVAS_H / 2 else CANVAS_Y + CANVAS_H - LOUPE_MARGIN - LOUPE_SIZE
    middle = LOUPE_SIZE // 2
    checks = [((left - 1, top + 40), LOUPE_FRAME, 1), ((left + LOUPE_SIZE, top + 120), LOUPE_FRAME, 1),
              ((left + 20, top + middle), CROSSHAIR, 1), ((left + middle, top + 140), CROSSHAIR, 1)]
    for dx, dy in ((-40, -40), (40, -40), (-40, 40), (40, 40)):
        # Five canvas pixels from the seam: clear of it, though closer than canvas_colour allows.
        u, v = orientation.picture_point(handle[0] + dx / LOUPE_ZOOM - CANVAS_X + 0.5,
                                         handle[1] + dy / LOUPE_ZOOM - CANVAS_Y + 0.5)
        checks.append(((left + middle + dx, top + middle + dy), quadrant_colour(colours, u, v, 0.003), 3))
    return checks


def rectified_source(corners, dx, dy):
    """The window pixel a destination pixel of the blend copies (bilinear, truncated)."""
    u, v = dx / CANVAS_W, dy / CANVAS_H
    q = [(x - CANVAS_X, y - CANVAS_Y) for x, y in corners]
    px = (1 - u) * (1 - v) * q[0][0] + u * (1 - v) * q[1][0] + u * v * q[2][0] + (1 - u) * v * q[3][0]
    py = (1 - u) * (1 - v) * q[0][1] + u * (1 - v) * q[1][1] + u * v * q[2][1] + (1 - u) * v * q[3][1]
    return CANVAS_X + int(px), CANVAS_Y + int(py)


def bilinear_point(corners, x, y):
    """Canvas position of rectangle position (x, y) through the handles, bilinearly."""
    u, v = x / CANVAS_W, y / CANVAS_H
    q = [(cx - CANVAS_X, cy - CANVAS_Y) for cx, cy in corners]
    return tuple((1 - u) * (1 - v) * q[0][i] + u * (1 - v) * q[1][i] + u * v * q[2][i] + (1 - u) * v * q[3][i]
                 for i in range(2))


def perspective_point(corners, x, y):
    """The same through the homography that takes the rectangle's corners to the handles."""
    q = [(cx - CANVAS_X, cy - CANVAS_Y) for cx, cy in corners]
    sx, sy = q[0][0] - q[1][0] + q[2][0] - q[3][0], q[0][1] - q[1][1] + q[2][1] - q[3][1]
    dx1, dy1, dx2, dy2 = q[1][0] - q[2][0], q[1][1] - q[2][1], q[3][0] - q[2][0], q[3][1] - q[2][1]
    det = dx1 * dy2 - dx2 * dy1
    g, h = (sx * dy2 - dx2 * sy) / det, (dx1 * sy - sx * dy1) / det
    u, v = x / CANVAS_W, y / CANVAS_H
    w = g * u + h * v + 1
    return tuple(((q[1][i] - q[0][i] + g * q[1][i]) * u + (q[3][i] - q[0][i] + h * q[3][i]) * v + q[0][i]) / w
                 for i in range(2))


class View:
    """The Blend view's zoom and pan, as the program keeps them (pixel centres at integers)."""

    def __init__(self):
        self.step, self.left, self.top = 0, 0.0, 0.0

    def zoom(self):
        return 2 ** (self.step / ZOOM_STEPS_PER_DOUBLING)

    def to_rectangle(self, sx, sy):
        z = self.zoom()
        return self.left + (sx + 0.5) / z - 0.5, self.top + (sy + 0.5) / z - 0.5

    def to_screen(self, rx, ry):
        z = self.zoom()
        return (rx + 0.5 - self.left) * z - 0.5, (ry + 0.5 - self.top) * z - 0.5

    def zoom_about(self, sx, sy, steps):
        fx, fy = self.to_rectangle(sx, sy)
        self.step = max(0, min(MAX_ZOOM_STEP, self.step + steps))
        z = self.zoom()
        self.left = min(max(fx + 0.5 - (sx + 0.5) / z, 0.0), CANVAS_W - CANVAS_W / z)
        self.top = min(max(fy + 0.5 - (sy + 0.5) / z, 0.0), CANVAS_H - CANVAS_H / z)


def detail_source(view, perspective):
    """The window pixel whose picture colour the detail view shows at a destination pixel."""
    def source(corners, dx, dy):
        px, py = (perspective_point if perspective else bilinear_point)(corners, *view.to_rectangle(dx, dy))
        return CANVAS_X + round(px), CANVAS_Y + round(py)
    return source


class BlendScene:
    """What the Blend tab shows at chosen canvas pixels for a given mix."""

    def __init__(self, a, b, avoid, source=rectified_source):
        self.points = []
        for wy in range(CANVAS_Y + 40, CANVAS_Y + CANVAS_H - 60, 67):
            for wx in range(CANVAS_X + 30, CANVAS_X + CANVAS_W - 30, 97):
                if any(abs(wx - ax) < 20 and abs(wy - ay) < 20 for ax, ay in avoid):
                    continue
                colour_a = canvas_colour(a[0], a[1], *source(a[2], wx - CANVAS_X, wy - CANVAS_Y))
                colour_b = canvas_colour(b[0], b[1], *source(b[2], wx - CANVAS_X, wy - CANVAS_Y))
                if colour_a and colour_b:
                    self.points.append(((wx, wy), colour_a, colour_b))
        if len({(ca, cb) for _, ca, cb in self.points}) < 4:
            raise E2EFailure("too few distinct blend probes; the test scene is badly chosen")

    def checks(self, amount, tolerance=3):
        # B at alpha `amount` over the panel, then A over that at 1 - amount.
        return [(p, mix(ca, mix(cb, PANEL, amount), 1 - amount), tolerance) for p, ca, cb in self.points]


# ---------------------------------------------------------------- the scenario

@contextlib.contextmanager
def running_app(system, binary, workdir, screenshot_dir, arguments=()):
    """The program for one walk; a failure shows its standard error and a screenshot."""
    app = App(system, binary, workdir, arguments)
    try:
        yield app
    except E2EFailure:
        log("tessarine's standard error (tail):\n" + app.stderr_tail())
        if screenshot_dir and app.proc.poll() is None:
            app.save_screenshot(os.path.join(screenshot_dir, "failure.png"))
        raise
    finally:
        app.stop()


def close_with_status_zero(app):
    app.close()
    status = wait_for(lambda: app.proc.poll() is not None and (app.proc.returncode,), "the program to end")[0]
    if status != 0:
        raise E2EFailure(f"exit status {status} after the close request\n{app.stderr_tail()}")

def choose_file(app, system, path):
    """Clicks the load button and picks path in the file dialog titled "aa"."""
    known = set(xdotool("search", "--onlyvisible", "--name", "^aa$", check=False).split())
    app.click(*LOAD_BUTTON)
    dialog = wait_for(lambda: next(iter(set(xdotool("search", "--onlyvisible", "--name", "^aa$",
                                                    check=False).split()) - known), None),
                      "the file dialog")
    time.sleep(0.5)  # let the dialog finish laying out before it gets keys
    xdotool("windowfocus", "--sync", dialog)
    system.enter_path(system.shown_path(path))
    time.sleep(0.3)
    xdotool("key", "Return")
    wait_for(lambda: dialog not in xdotool("search", "--onlyvisible", "--name", "^aa$", check=False).split(),
             "the file dialog to close")
    app.move(*NEUTRAL)


def run_scenario(system, binary, workdir, screenshot_dir):
    a_path = os.path.join(workdir, "picture a.png")
    b_folder = os.path.join(workdir, B_FOLDER)
    b_path = os.path.join(b_folder, "picture b.jpg")
    text_path = os.path.join(workdir, "notes.txt")
    os.mkdir(b_folder)
    write_png(a_path, 400, 300, quadrant_pixels(400, 300, PICTURE_A))
    write_jpeg(b_path, 320, 240, quadrant_pixels(320, 240, PICTURE_B))
    picture_b = decoded_quadrant_colours(b_path, 320, 240)
    with open(text_path, "w") as f:
        f.write("not a picture\n")

    with running_app(system, binary, workdir, screenshot_dir) as app:
        if xdotool("getwindowname", app.window).strip() != TITLE:
            raise E2EFailure(f"window title is {xdotool('getwindowname', app.window).strip()!r}")
        app.move(*NEUTRAL)
        expect_pixels(app, tab_checks("Image A") + no_modal_checks(), "start-up view: Image A tab, plain panel")

        # A file that is not a picture: the "Error" modal, dismissed by "Ok".
        choose_file(app, system, text_path)
        app.wait_for_line(system.shown_path(text_path), 0)
        expect_pixels(app, modal_checks(), "load error modal over a dimmed window")
        app.click(*LOAD_ERROR_OK)
        app.move(*NEUTRAL)
        expect_pixels(app, no_modal_checks() + tab_checks("Image A"), "load error modal dismissed")

        # Picture A: shown on the canvas at full brightness, "Loaded" toast at the bottom.
        choose_file(app, system, a_path)
        app.wait_for_line(system.shown_path(a_path), 1)
        orientation_a = Orientation()
        expect_pixels(app, [(TOAST_PIXEL, TOAST, 1)], "\"Loaded\" toast", timeout=2.5)
        expect_pixels(app, image_tab_checks(PICTURE_A, orientation_a) + handle_checks(DEFAULT_CORNERS, PICTURE_A, orientation_a),
                      "picture A on the canvas with the default handles")

        app.click(*FLIP_X)
        orientation_a.flip_x = True
        app.move(*NEUTRAL)
        expect_pixels(app, image_tab_checks(PICTURE_A, orientation_a), "picture A mirrored by Flip X")

        app.click(*ROTATION_BOX)
        app.click(*ROTATION_ITEMS[90])
        orientation_a.rotation = 90
        app.move(*NEUTRAL)
        expect_pixels(app, image_tab_checks(PICTURE_A, orientation_a), "picture A turned by 90 deg")
        app.click(*ROTATION_BOX)
        app.click(*ROTATION_ITEMS[0])
        orientation_a.rotation = 0
        app.move(*NEUTRAL)
        expect_pixels(app, image_tab_checks(PICTURE_A, orientation_a), "picture A back at 0 deg")

        corners_a = list(DEFAULT_CORNERS)
        for index, target in ((0, (206, 212)), (2, (804, 620))):
            app.drag(corners_a[index], target)
            corners_a[index] = target
        app.move(*NEUTRAL)
        expect_pixels(app, handle_checks(corners_a, PICTURE_A, orientation_a), "two handles dragged")

        # A fast drag (40 pixels a move) keeps its handle; held on the point where the
        # picture's four quadrants meet, the loupe shows all four around the crosshair.
        centre = (CANVAS_X + CANVAS_W // 2, CANVAS_Y + CANVAS_H // 2)
        app.drag(corners_a[0], centre, step=40, while_held=lambda: expect_pixels(
            app, loupe_checks(centre, PICTURE_A, orientation_a), "the loupe while a handle is dragged"))
        app.drag(centre, corners_a[0], step=40)
        app.move(*NEUTRAL)
        expect_pixels(app, handle_checks(corners_a, PICTURE_A, orientation_a), "the handle back after two fast drags")
        # The old place of corner 0, now inside the quadrilateral, shows only its green fill.
        expect_pixels(app, [((264, 244), mix(QUAD_FILL, canvas_colour(PICTURE_A, orientation_a, 264, 244),
                                             QUAD_FILL_ALPHA), 2)],
                      "corner 0 gone from its default place")
        expect_pixels(app, [(TOAST_PIXEL, canvas_colour(PICTURE_A, orientation_a, *TOAST_PIXEL), 2)],
                      "toast gone after its three seconds")

        # "Blend" with only one picture: the modal sends the user back to "Image A".
        app.click(*TAB_CENTRES["Blend"])
        app.move(*NEUTRAL)
        expect_pixels(app, modal_checks(), "\"Need to load both A and B images first\" modal")
        app.click(*BLEND_ERROR_OK)
        app.move(*NEUTRAL)
        expect_pixels(app, tab_checks("Image A") + no_modal_checks() + image_tab_checks(PICTURE_A, orientation_a),
                      "\"Ok\" returns to Image A")

        # Picture B, a JPEG, with the default handles.
        app.click(*TAB_CENTRES["Image B"])
        app.move(*NEUTRAL)
        expect_pixels(app, tab_checks("Image B") + handle_checks(DEFAULT_CORNERS, [PANEL] * 4, Orientation()),
                      "empty Image B tab with its default handles")
        choose_file(app, system, b_path)
        app.wait_for_line(system.shown_path(b_path), 2)
        orientation_b = Orientation()
        expect_pixels(app, [(TOAST_PIXEL, TOAST, 1)], "\"Loaded\" toast for B", timeout=2.5)
        expect_pixels(app, image_tab_checks(picture_b, orientation_b) + handle_checks(DEFAULT_CORNERS, picture_b, orientation_b),
                      "picture B on the canvas")
        expect_path_letter(app, B_FOLDER[-1])
        expect_pixels(app, [(TOAST_PIXEL, canvas_colour(picture_b, orientation_b, *TOAST_PIXEL), 3)],
                      "toast for B gone")

        # The Blend tab: rectified A alone first, then the keys and the slider.
        mark = (300, 400)
        scene = BlendScene((PICTURE_A, orientation_a, corners_a), (picture_b, orientation_b, DEFAULT_CORNERS),
                           avoid=[mark])
        app.click(*TAB_CENTRES["Blend"])
        app.move(*NEUTRAL)
        app.wait_for_line("makeblend", 3)
        expect_pixels(app, tab_checks("Blend") + scene.checks(0.0), "Blend shows rectified A alone")
        for key, amount in BLEND_KEYS.items():
            app.press_key(key)
            expect_pixels(app, scene.checks(amount), f"key {key}: blend {amount}")
        slider_amount = 377 / SLIDER_W
        app.click(SLIDER_X0 + 377, SLIDER_Y)
        app.move(*NEUTRAL)
        expect_pixels(app, scene.checks(slider_amount), f"slider: blend {slider_amount:.3f}")
        # The mark spot is kept clear of the probes; its colour is read from the screen.
        before_mark = app.screenshot().pixel(*mark)

        # Pick red, drop it at the mark spot, then take it back with "Undo".
        app.click(8 + 63 * SWATCH_RED + 29, MARK_ROW_Y)
        app.click(*mark)
        app.move(*NEUTRAL)
        expect_pixels(app, [(mark, (255, 0, 0), 2)] + scene.checks(slider_amount), "red mark dropped")
        app.click(8 + 63 * UNDO_COLUMN + 29, MARK_ROW_Y)
        app.move(*NEUTRAL)
        expect_pixels(app, [(mark, before_mark, 1)], "Undo removes the mark")

        # Pick green, "clear" it: a click on the view then drops nothing.
        app.click(8 + 63 * SWATCH_GREEN + 29, MARK_ROW_Y)
        app.click(8 + 63 * CLEAR_COLUMN + 29, MARK_ROW_Y)
        app.click(*mark)
        app.move(*NEUTRAL)
        time.sleep(0.3)
        expect_pixels(app, [(mark, before_mark, 1)], "after clear a click drops no mark")

        # Three notches of the real wheel over the view zoom in about the point under the
        # mouse; both faces are then drawn from the pictures themselves.
        faces = ((PICTURE_A, orientation_a, corners_a), (picture_b, orientation_b, DEFAULT_CORNERS))
        view = View()
        anchor = (512, 469)
        app.move(*anchor)
        time.sleep(0.1)
        for _ in range(3):
            xdotool("click", "4")
        view.zoom_about(anchor[0] - CANVAS_X, anchor[1] - CANVAS_Y, 3)
        time.sleep(0.4)  # let a frame take the wheel while the mouse is still over the view
        app.move(*NEUTRAL)
        zoomed = BlendScene(*faces, avoid=[], source=detail_source(view, perspective=False))
        expect_pixels(app, zoomed.checks(slider_amount), "wheel zoom about the mouse")

        # A mark dropped while zoomed stays on the same spot of the board at 1x ("0").
        zoomed_mark = (610, 520)
        app.click(8 + 63 * SWATCH_RED + 29, MARK_ROW_Y)
        app.click(*zoomed_mark)
        app.move(*NEUTRAL)
        expect_pixels(app, [(zoomed_mark, (255, 0, 0), 2)], "red mark dropped while zoomed in")
        spot = view.to_rectangle(zoomed_mark[0] - CANVAS_X, zoomed_mark[1] - CANVAS_Y)
        app.press_key("0")
        view = View()
        at_1x = (round(spot[0]) + CANVAS_X, round(spot[1]) + CANVAS_Y)
        classic = BlendScene(*faces, avoid=[at_1x])
        expect_pixels(app, [(at_1x, (255, 0, 0), 2)] + classic.checks(slider_amount),
                      "the classic view again, the mark at its board spot")
        app.click(8 + 63 * UNDO_COLUMN + 29, MARK_ROW_Y)

        # "Perspective": both faces through the homography of their handles, at 1x too.
        app.click(*PERSPECTIVE_BOX)
        app.move(*NEUTRAL)
        perspective = BlendScene(*faces, avoid=[], source=detail_source(view, perspective=True))
        expect_pixels(app, perspective.checks(slider_amount), "perspective mapping at 1x")

        close_with_status_zero(app)
        app.reader.join(timeout=5)
        expected_lines = [system.shown_path(p) for p in (text_path, a_path, b_path)] + ["makeblend"]
        if app.lines != expected_lines:
            raise E2EFailure(f"standard output {app.lines}, expected {expected_lines}")
        log("ok: closed with status 0; standard output as expected")


def window_position(photo, p, flip_x):
    """Where an unturned image tab shows photo position p (pixel centres) in the window."""
    x = (p[0] + 0.5) * CANVAS_W / photo["width"]
    if flip_x:
        x = CANVAS_W - x
    y = (p[1] + 0.5) * CANVAS_H / photo["height"]
    return round(x - 0.5 + CANVAS_X), round(y - 0.5 + CANVAS_Y)


def place_handles(app, targets):
    """Drags the four default handles onto targets, in steps a handle can follow."""
    for start, target in zip(DEFAULT_CORNERS, targets):
        app.drag(start, target, step=4)
    app.move(*NEUTRAL)
    expect_pixels(app, [((x - 7, y + 7), HANDLE, 40) for x, y in targets], "handles on the board's corners")


def run_sample_scenario(system, binary, sample_tool, workdir, screenshot_dir):
    """The generated pair lined up on its true corners: the holes through the board
    coincide in the Blend view, with perspective, at 1x and zoomed in."""
    folder = os.path.join(workdir, "sample pair")
    subprocess.run([sample_tool, "--size", "2400x1800", folder], check=True, capture_output=True)
    with open(os.path.join(folder, "board.json")) as f:
        truth = json.load(f)
    board = truth["board"]

    with running_app(system, binary, workdir, screenshot_dir) as app:
        app.move(*NEUTRAL)
        expect_pixels(app, tab_checks("Image A"), "a second run starts on Image A")
        choose_file(app, system, os.path.join(folder, truth["top"]["file"]))
        expect_pixels(app, [(TOAST_PIXEL, TOAST, 1)], "\"Loaded\" toast for the top face")
        top_corners = [window_position(truth["top"], c, False) for c in truth["top"]["corners"]]
        place_handles(app, top_corners)
        if screenshot_dir:
            app.move(*top_corners[0])  # resting on a handle shows the loupe
            time.sleep(0.3)
            app.save_screenshot(os.path.join(screenshot_dir, "image-a.png"))

        app.click(*TAB_CENTRES["Image B"])
        choose_file(app, system, os.path.join(folder, truth["bottom"]["file"]))
        expect_pixels(app, [(TOAST_PIXEL, TOAST, 1)], "\"Loaded\" toast for the bottom face")
        app.click(*FLIP_X)  # photographed from below: mirror it back
        place_handles(app, [window_position(truth["bottom"], c, True) for c in truth["bottom"]["corners"]])
        if screenshot_dir:
            app.save_screenshot(os.path.join(screenshot_dir, "image-b.png"))

        # With perspective the board's rectangle is exactly the rectangle of the view, so
        # each mounting hole's centre shows dark through both faces at any mix.
        app.click(*TAB_CENTRES["Blend"])
        app.click(*PERSPECTIVE_BOX)
        app.press_key("S")
        app.move(*NEUTRAL)
        holes = [(CANVAS_X + round(x / board["widthMm"] * CANVAS_W - 0.5), CANVAS_Y + round(y / board["heightMm"] * CANVAS_H - 0.5))
                 for x, y in board["mountingHolesMm"]]
        expect_pixels(app, [(hole, (20, 20, 20), 20) for hole in holes], "the holes of both faces coincide")

        # Zoomed in with the wheel on the top-left hole, both faces still agree there.
        view = View()
        app.move(*holes[0])
        time.sleep(0.1)
        for _ in range(8):
            xdotool("click", "4")
        view.zoom_about(holes[0][0] - CANVAS_X, holes[0][1] - CANVAS_Y, 8)
        time.sleep(0.5)
        app.move(*NEUTRAL)
        expect_pixels(app, [(holes[0], (20, 20, 20), 20)], "the hole under the mouse at 400%")

        # Marks on the zoomed view, then the screenshot the README shows.
        for swatch, spot in ((SWATCH_RED, (640, 470)), (SWATCH_GREEN, (700, 520))):
            app.click(8 + 63 * swatch + 29, MARK_ROW_Y)
            app.click(*spot)
        app.move(*NEUTRAL)
        expect_pixels(app, [((640, 470), (255, 0, 0), 2), ((700, 520), (0, 255, 0), 2)], "marks on the zoomed view")
        if screenshot_dir:
            app.save_screenshot(os.path.join(screenshot_dir, "blend.png"))

        # "Difference": where the lined-up faces agree, the view goes dark; the marks stay.
        app.click(*DIFFERENCE_BOX)
        app.move(*NEUTRAL)
        expect_pixels(app, [(holes[0], (0, 0, 0), 24), ((640, 470), (255, 0, 0), 2)],
                      "the difference dark where the faces agree, the marks over it")
        if screenshot_dir:
            app.save_screenshot(os.path.join(screenshot_dir, "difference.png"))
        close_with_status_zero(app)
        log("ok: the sample pair lines up")


def save_session_with_keys(app, system, path):
    """Ctrl+S for the first time: the save dialog asks where; path is typed over the
    proposed name."""
    app.press_key("ctrl+s")
    dialog = wait_for(lambda: next(iter(xdotool("search", "--onlyvisible", "--name", "^Save session$",
                                                 check=False).split()), None), "the save dialog")
    time.sleep(0.5)  # let the dialog finish laying out before it gets keys
    xdotool("windowfocus", "--sync", dialog)
    xdotool("key", "--delay", "50", "ctrl+a")
    enter_text(system.shown_path(path))
    time.sleep(0.3)
    xdotool("key", "Return")
    wait_for(lambda: dialog not in xdotool("search", "--onlyvisible", "--name", "^Save session$",
                                           check=False).split(), "the save dialog to close")


def drop_file(app, x, y, path):
    """Drops path on the window at window point (x, y) with a real XDND drag from a helper."""
    helper = helper_path("xdnd_drop.py")
    # The helper needs Debian's python3-xlib, which belongs to Debian's python3.
    result = subprocess.run(["/usr/bin/python3", helper, app.window, str(app.x + x), str(app.y + y), path],
                            capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise E2EFailure(f"the XDND drop of {path} did not finish: {result.stderr.strip()}")


def run_session_scenario(system, binary, workdir, screenshot_dir):
    """Two pictures from the command line, a mark, Ctrl+S, quit; then the session from
    the command line shows the same mark on the same blend."""
    a_path = os.path.join(workdir, "session a.png")
    b_path = os.path.join(workdir, "session b.png")
    session = os.path.join(workdir, "board.tessarine")
    write_png(a_path, 400, 300, quadrant_pixels(400, 300, PICTURE_A))
    write_png(b_path, 400, 300, quadrant_pixels(400, 300, PICTURE_B))
    mark = (520, 470)
    with running_app(system, binary, workdir, screenshot_dir, [a_path, b_path]) as app:
        app.move(*NEUTRAL)
        expect_pixels(app, tab_checks("Image A"), "start-up view with both pictures")
        app.click(*TAB_CENTRES["Blend"])
        app.move(*NEUTRAL)
        app.wait_for_line("makeblend", 0)
        app.click(8 + 63 * SWATCH_RED + 29, MARK_ROW_Y)
        app.click(*mark)
        app.move(*NEUTRAL)
        expect_pixels(app, [(mark, (255, 0, 0), 2)], "the mark before saving")
        save_session_with_keys(app, system, session)
        app.wait_for_line(system.shown_path(session), 1)
        wait_for(lambda: os.path.exists(session), "the session file")
        with open(session, encoding="utf-8") as f:
            saved = json.load(f)
        if saved["format"] != "tessarine-session" or len(saved["marks"]) != 1:
            raise E2EFailure(f"unexpected session file: {saved}")
        # Saved and unchanged since: the close asks nothing.
        close_with_status_zero(app)
    with running_app(system, binary, workdir, screenshot_dir, [session]) as app:
        app.move(*NEUTRAL)
        expect_pixels(app, tab_checks("Image A"), "start-up view of the session")
        app.click(*TAB_CENTRES["Blend"])
        app.move(*NEUTRAL)
        app.wait_for_line("makeblend", 0)
        expect_pixels(app, [(mark, (255, 0, 0), 2)], "the same mark after reopening the session")
        if screenshot_dir:
            app.save_screenshot(os.path.join(screenshot_dir, "session-reopened.png"))
        # Picture B dropped on "Image A" loads there as the load button would.
        app.click(*TAB_CENTRES["Image A"])
        app.move(*NEUTRAL)
        drop_file(app, 500, 400, b_path)
        app.wait_for_line(system.shown_path(b_path), 1)
        expect_pixels(app, [((100, 220), PICTURE_B[0], 3), (TOAST_PIXEL, TOAST, 1)], "picture B dropped on Image A")
        # That is a change since the session was opened: closing asks first.
        app.close()
        expect_pixels(app, [(MODAL_TITLE_PIXEL, MODAL_TITLE, 2)], "\"Save changes?\"")
        # The system ends the run (a logout) while the question waits: nobody will answer
        # it, so the work goes to the recovery file and the program ends at once.
        app.proc.send_signal(signal.SIGTERM)
        status = wait_for(lambda: app.proc.poll() is not None and (app.proc.returncode,), "the program to end",
                          timeout=5)[0]
        if status != 0:
            raise E2EFailure(f"exit status {status} after SIGTERM\n{app.stderr_tail()}")
    recovery = os.path.join(workdir, ".board.tessarine.recovery")
    if not os.path.exists(recovery):
        raise E2EFailure("SIGTERM with unsaved work left no recovery file")
    with open(session, encoding="utf-8") as f:
        if json.load(f) != saved:
            raise E2EFailure("SIGTERM changed the session file")
    with running_app(system, binary, workdir, screenshot_dir, [session]) as app:
        # The next open offers the unsaved work back: picture B on "Image A".
        app.move(*NEUTRAL)
        expect_pixels(app, [(MODAL_TITLE_PIXEL, MODAL_TITLE, 2)], "\"Restore unsaved changes?\"")
        app.click(*RESTORE_BUTTON)
        app.move(*NEUTRAL)
        expect_pixels(app, [((100, 220), PICTURE_B[0], 3)] + no_modal_checks(), "the restored work")
        app.close()
        expect_pixels(app, [(MODAL_TITLE_PIXEL, MODAL_TITLE, 2)], "\"Save changes?\" after restoring")
        app.click(*PROMPT_DISCARD)
        status = wait_for(lambda: app.proc.poll() is not None and (app.proc.returncode,), "the program to end")[0]
        if status != 0:
            raise E2EFailure(f"exit status {status} after \"Discard\"")
        with open(session, encoding="utf-8") as f:
            if json.load(f) != saved:
                raise E2EFailure("\"Discard\" changed the session file")
        if os.path.exists(recovery):
            raise E2EFailure("\"Discard\" left the recovery file")
    # Without unsaved work, SIGTERM ends the run and leaves nothing behind (the lock that
    # marks the session open in a window goes with the window).
    listing = sorted(os.listdir(workdir))
    with running_app(system, binary, workdir, screenshot_dir, [session]) as app:
        app.move(*NEUTRAL)
        expect_pixels(app, tab_checks("Image A") + no_modal_checks(), "the session reopened")
        app.proc.send_signal(signal.SIGTERM)
        status = wait_for(lambda: app.proc.poll() is not None and (app.proc.returncode,), "the program to end",
                          timeout=5)[0]
        if status != 0 or sorted(os.listdir(workdir)) != listing:
            raise E2EFailure(f"SIGTERM without unsaved work: status {status}, files {sorted(os.listdir(workdir))}")
    log("ok: a saved session reopens from the command line with its marks; a dropped picture loads; "
        "SIGTERM keeps unsaved work for the next open")


def message_box_window(title_start):
    """The top-level window whose title starts with title_start, as xwininfo lists it
    (SDL's message box is a bare X window that xdotool's search does not find), and not
    the program's own 1024 x 768 window: that one has the same title, and a program whose
    OpenGL falls short shows it for a moment before it closes it and shows the box."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        fields = line.split(None, 1)
        size = re.search(r"\)\s+(\d+)x(\d+)[+-]", line)
        if (len(fields) == 2 and fields[1].startswith('"' + title_start) and size
                and (int(size.group(1)), int(size.group(2))) != (WIN_W, WIN_H)):
            return fields[0]
    return None


def run_without_opengl_33(binary, workdir):
    """A system that offers no OpenGL 3.3 (Mesa told to offer 3.0 at most): the reason is
    on standard error and in a message box, and the program ends with status 1."""
    env = dict(LinuxSystem().environment(), MESA_GL_VERSION_OVERRIDE="3.0")
    proc = subprocess.Popen([binary], cwd=workdir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    try:
        box = wait_for(lambda: proc.poll() is None and message_box_window("Tessarine"), "the message box")
        xdotool("key", "--window", box, "Return")
        status = wait_for(lambda: proc.poll() is not None and (proc.returncode,), "the program to end", timeout=5)[0]
    finally:
        if proc.poll() is None:
            proc.kill()
        stderr = proc.communicate()[1]
    if status != 1 or "OpenGL 3.3 is not available" not in stderr:
        raise E2EFailure(f"without OpenGL 3.3: status {status}, standard error {stderr!r}")
    log("ok: without OpenGL 3.3 the reason shows in a message box and on standard error, status 1")


@contextlib.contextmanager
def x_display():
    """The X display to use ($DISPLAY, or a private Xvfb when none is set), with a key for
    every letter the walks type."""
    if os.environ.get("DISPLAY"):
        with typed_letters_on_keyboard():
            yield
        return
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        raise E2EFailure("Xvfb did not start")
    os.environ["DISPLAY"] = f":{number}"
    try:
        with typed_letters_on_keyboard():
            yield
    finally:
        server.terminate()
        server.wait()
        del os.environ["DISPLAY"]


@contextlib.contextmanager
def typed_letters_on_keyboard():
    """Keeps B_FOLDER's letters beyond ASCII on keys of their own while the walks run."""
    holder = subprocess.Popen([helper_path("keyboard.py"), "hold", B_FOLDER], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    try:
        if holder.stdout.readline().strip() != "bound":
            raise E2EFailure("could not put the typed letters on the keyboard")
        yield
    finally:
        holder.stdin.close()
        holder.wait()


def main(system_context=lambda: contextlib.nullcontext(LinuxSystem()), description=__doc__):
    """Runs the walkthrough inside the X display, on the system that system_context() enters."""
    parser = argparse.ArgumentParser(description=description.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("--sample-board", help="the sample pair generator, for the second walk")
    parser.add_argument("--screenshots", default=os.environ.get("TESSARINE_SCREENSHOT_DIR"))
    args = parser.parse_args()
    for tool in ("xdotool", "import", "convert"):
        if not shutil.which(tool):
            print(f"[e2e] missing tool: {tool}", file=sys.stderr)
            return 1
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)
    # The folder name holds a space so that such paths travel through the dialog too.
    workdir = tempfile.mkdtemp(prefix="tessarine e2e ")
    try:
        with x_display(), system_context() as system:
            run_scenario(system, os.path.abspath(args.binary), os.path.realpath(workdir), args.screenshots)
            # The session walk goes through GTK's save dialog.
            if isinstance(system, LinuxSystem):
                run_session_scenario(system, os.path.abspath(args.binary), os.path.realpath(workdir),
                                     args.screenshots)
                run_without_opengl_33(os.path.abspath(args.binary), os.path.realpath(workdir))
            if args.sample_board:
                run_sample_scenario(system, os.path.abspath(args.binary), os.path.abspath(args.sample_board),
                                    os.path.realpath(workdir), args.screenshots)
    except E2EFailure as failure:
        print(f"[e2e] FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    log("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())

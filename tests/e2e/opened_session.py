"""A session opened the way a desktop opens a file (xdg-open on Linux, `start` on Windows),
for the tests of the installed packages: the fixture, the opener and the check that the
window shows the session's picture."""

import json
import os

import run_e2e
from run_e2e import DEFAULT_CORNERS, PICTURE_A, Orientation, expect_pixels, image_tab_checks, tab_checks

SESSION_NAME = "board.tessarine"


def session_document(picture_path, picture_name):
    """A session with picture_path on "Image A" and "Image B" empty, everything else at
    the program's starting values."""
    def picture(path, relative):
        return {"path": path, "relativePath": relative, "flipX": False, "flipY": False, "quarterTurns": 0,
                "corners": [list(c) for c in DEFAULT_CORNERS]}
    return {"format": "tessarine-session", "version": 1,
            "pictures": [picture(picture_path, picture_name), picture(None, None)],
            "marks": [], "markOpacity": 1, "mix": 0.5,
            "view": {"zoomStep": 0, "pan": [0, 0], "perspective": False, "difference": False}}


def write_session(folder, shown_path, name=SESSION_NAME):
    """Writes a picture and a session holding it into folder; returns the session's path.
    shown_path turns a path into the system's own form, as the program would save it."""
    picture_name = "face a.png"
    picture = os.path.join(folder, picture_name)
    run_e2e.write_png(picture, 400, 300, run_e2e.quadrant_pixels(400, 300, PICTURE_A))
    session = os.path.join(folder, name)
    with open(session, "w", encoding="utf-8") as f:
        json.dump(session_document(shown_path(picture), picture_name), f, indent=2)
    return session


class OpenedBy:
    """The system's programs started through a desktop's opener instead of by name."""

    def __init__(self, system, opener):
        self.system, self.opener = system, opener

    def command(self, _binary):
        return list(self.opener)

    def environment(self):
        return self.system.environment()


def expect_session_opened(system, opener, workdir):
    """Runs opener (a command, given the session's name) in workdir with system's
    environment; the program must come up showing the session's picture on "Image A" and
    end with status 0 when its window is closed."""
    with run_e2e.running_app(OpenedBy(system, opener), None, workdir, None, [SESSION_NAME]) as app:
        app.move(*run_e2e.NEUTRAL)
        expect_pixels(app, tab_checks("Image A") + image_tab_checks(PICTURE_A, Orientation()),
                      f"{' '.join(opener)} {SESSION_NAME}: the session's picture on Image A")
        run_e2e.close_with_status_zero(app)

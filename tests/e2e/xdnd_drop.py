#!/usr/bin/python3
"""Drops a file on a window the way a file manager does: the XDND protocol from a small
source window of our own, answering the target's request for the file's text/uri-list.

Usage: xdnd_drop.py WINDOW_ID X Y PATH   (X, Y: root coordinates of the drop)
Prints nothing; exits 0 once the target reports the drop finished, 1 otherwise.
Runs on Debian's python3 with its python3-xlib (scripts/install-deps installs both)."""
import sys
import time
import urllib.parse

from Xlib import X, display
from Xlib.protocol import event as xevent


def xdnd_drop(target_id, x, y, path, timeout=10.0):
    """Enter, position, and on the target's status the drop; then the selection request
    is answered with the file's URI until the target says it has finished."""
    d = display.Display()
    atom = lambda name: d.intern_atom(name)
    root = d.screen().root
    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    target = d.create_resource_object("window", target_id)
    uri_list = atom("text/uri-list")
    selection = atom("XdndSelection")
    source.set_selection_owner(selection, X.CurrentTime)

    def send(kind, data):
        message = xevent.ClientMessage(window=target, client_type=atom(kind), data=(32, data))
        target.send_event(message, event_mask=0)
        d.flush()

    send("XdndEnter", [source.id, 5 << 24, uri_list, 0, 0])
    send("XdndPosition", [source.id, 0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")])
    deadline = time.time() + timeout
    dropped = False
    while time.time() < deadline:
        if not d.pending_events():
            time.sleep(0.02)
            continue
        ev = d.next_event()
        if ev.type == X.ClientMessage and ev.client_type == atom("XdndStatus") and not dropped:
            send("XdndDrop", [source.id, 0, X.CurrentTime, 0, 0])
            dropped = True
        elif ev.type == X.SelectionRequest:
            data = ("file://" + urllib.parse.quote(path) + "\r\n").encode()
            ev.requestor.change_property(ev.property, ev.target, 8, data)
            notify = xevent.SelectionNotify(time=ev.time, requestor=ev.requestor, selection=ev.selection,
                                            target=ev.target, property=ev.property)
            ev.requestor.send_event(notify)
            d.flush()
        elif ev.type == X.ClientMessage and ev.client_type == atom("XdndFinished"):
            d.close()
            return True
    d.close()
    return False

if __name__ == "__main__":
    sys.exit(0 if xdnd_drop(int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]) else 1)

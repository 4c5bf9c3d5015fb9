#!/usr/bin/python3
"""Types text beyond ASCII on the X server's keyboard as a person with such keys would.

  keyboard.py hold TEXT   gives every letter of TEXT beyond ASCII a spare key of its own,
                          prints "bound" and keeps them until its standard input ends
  keyboard.py type TEXT   presses the keys of TEXT, with Shift where a letter needs it

xdotool types such a letter by binding it to a spare key for one keystroke and taking
the binding back at once, so a program that reads the keystroke after that (Wine nearly
always, GTK on a busy machine) gets no letter. Bound here before the program starts,
the letters are on the keyboard the program reads, like any other key. The binding stays
connected while it holds them: an X server that loses its last client starts afresh,
with its own keyboard.
Runs on Debian's python3 with its python3-xlib (scripts/install-deps installs both)."""
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest


def keysym_of(letter):
    # Latin-1 letters are named by their code, every other letter by its code plus 0x1000000.
    code = ord(letter)
    return code if code <= 0xff else 0x1000000 + code


def keyboard(d):
    first = d.display.info.min_keycode
    return first, d.get_keyboard_mapping(first, d.display.info.max_keycode - first + 1)


def bind(d, text):
    first, mapping = keyboard(d)
    bound = {sym for row in mapping for sym in row[:2]}
    spare = [first + i for i, row in enumerate(mapping) if not any(row)]
    wanted = sorted({keysym_of(c) for c in text if ord(c) > 0x7e} - bound)
    if len(wanted) > len(spare):
        raise SystemExit(f"only {len(spare)} spare keys for {len(wanted)} letters")
    for keycode, keysym in zip(spare, wanted):
        # Both levels carry the letter, so a Shift held by chance makes no difference.
        d.change_keyboard_mapping(keycode, [[keysym, keysym] + [0] * (len(mapping[0]) - 2)])
    d.sync()


def type_text(d, text, delay=0.02):
    first, mapping = keyboard(d)
    keys = {}
    for level in (1, 0):  # a key's first level wins over another key's shifted one
        for i, row in enumerate(mapping):
            if row[level]:
                keys[row[level]] = (first + i, level == 1)
    shift = d.keysym_to_keycode(XK.XK_Shift_L)
    for letter in text:
        if keysym_of(letter) not in keys:
            raise SystemExit(f"no key for {letter!r}: bind it before the program starts")
        keycode, shifted = keys[keysym_of(letter)]
        if shifted:
            xtest.fake_input(d, X.KeyPress, shift)
        xtest.fake_input(d, X.KeyPress, keycode)
        xtest.fake_input(d, X.KeyRelease, keycode)
        if shifted:
            xtest.fake_input(d, X.KeyRelease, shift)
        d.sync()
        time.sleep(delay)


def hold(d, text):
    bind(d, text)
    print("bound", flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    command, text = sys.argv[1:3]
    connection = display.Display()
    {"hold": hold, "type": type_text}[command](connection, text)
    connection.close()

#!/usr/bin/python3
"""Uses the running program on a Wayland compositor through AT-SPI.

The headless compositor has no input seat, so the text is written and the
buttons are pressed as a screen reader does it: the text through the
editable-text interface, the options and buttons through their actions.
"""
import os
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "accessibility"))
from atspi_check import fail, find, find_window, named, press, text_of, wait_for, wait_for_text  # noqa: E402


def main():
    window = find_window()
    wait_for("whether the window shows",
             lambda: all(window.getState().contains(s)
                         for s in (pyatspi.STATE_SHOWING, pyatspi.STATE_VISIBLE)), True)
    print("window shown:", window.name)

    box = find(window,
               lambda a: a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
               and a.getState().contains(pyatspi.STATE_EDITABLE),
               "editable text box")
    box.queryEditableText().setTextContents("hello wayland 42")
    wait_for_text(box, "hello wayland 42")

    # Alternating from upper case makes one result only; the start of
    # Random Case would allow two.
    press(named(window, pyatspi.ROLE_RADIO_BUTTON, "Alternating"))
    press(named(window, pyatspi.ROLE_RADIO_BUTTON, "Upper Case"))
    press(named(window, pyatspi.ROLE_PUSH_BUTTON, "Wumble"))
    wait_for_text(box, "HeLlO WaYlAnD 42")
    print("after Wumble:", text_of(box))

    press(named(window, pyatspi.ROLE_PUSH_BUTTON, "Exit"))
    print("pressed Exit")


if __name__ == "__main__":
    main()

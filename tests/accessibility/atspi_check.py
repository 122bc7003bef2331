#!/usr/bin/python3
"""Drives the running program through AT-SPI, as a screen reader would.

Finds the window by its caption and the controls by their accessible names,
writes into the text box through the editable-text interface, presses buttons
through their actions, and reads the result back through the text interface.
"""
import sys
import time

import pyatspi

CAPTION = "Zude Zarevod - by Quillmarsh Software"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def find_window(timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for child in app:
                if child is not None and child.name == CAPTION:
                    return child
        time.sleep(0.2)
    fail("no window named %r on the accessibility bus" % CAPTION)


def find(root, predicate, what):
    found = pyatspi.findDescendant(root, predicate, True)
    if found is None:
        fail("no %s in the window" % what)
    return found


def named(root, role, name):
    return find(root, lambda a: a.getRole() == role and a.name == name, "%s %r" % (role, name))


def press(accessible):
    action = accessible.queryAction()
    if action.nActions < 1:
        fail("%r offers no action" % accessible.name)
    action.doAction(0)


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, -1)


def wait_for_text(box, expected, timeout=10.0):
    deadline = time.monotonic() + timeout
    current = None
    while time.monotonic() < deadline:
        current = text_of(box)
        if current == expected:
            return
        time.sleep(0.1)
    fail("text box holds %r, expected %r" % (current, expected))


def main():
    window = find_window()
    print("found window:", window.name)

    wumble = named(window, pyatspi.ROLE_PUSH_BUTTON, "Wumble")
    if not wumble.description:
        fail("the Wumble button has no description")
    print("Wumble button, description:", wumble.description)

    box = find(window,
               lambda a: a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
               and a.getState().contains(pyatspi.STATE_EDITABLE),
               "editable text box")
    print("text box:", repr(box.name), "-", repr(box.description))
    if not box.name:
        fail("the text box has no accessible name")

    # A deterministic change: alternating, starting with upper case.
    press(named(window, pyatspi.ROLE_RADIO_BUTTON, "Alternating"))
    press(named(window, pyatspi.ROLE_RADIO_BUTTON, "Upper Case"))

    box.queryEditableText().setTextContents("hello world")
    wait_for_text(box, "hello world")

    press(wumble)
    wait_for_text(box, "HeLlO WoRlD")
    print("after Wumble:", text_of(box))

    press(named(window, pyatspi.ROLE_PUSH_BUTTON, "Unwumble"))
    wait_for_text(box, "hello world")
    print("after Unwumble:", text_of(box))

    # The sliders and the images carry short names of their own.
    for role, name in ((pyatspi.ROLE_SLIDER, "Random bias"),
                       (pyatspi.ROLE_SLIDER, "Max same case")):
        named(window, role, name)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()

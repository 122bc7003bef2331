#!/usr/bin/python3
"""Drives the running program through AT-SPI, as a screen reader would.

Finds the window by its caption and the controls by their accessible names,
checks that everything on screen has a name, reads and sets the sliders through
the value interface, writes into the text box through the editable-text
interface, presses buttons through their actions, and reads the result back
through the text interface.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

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


def wait_for(what, read, expected, timeout=10.0):
    deadline = time.monotonic() + timeout
    current = read()
    while current != expected and time.monotonic() < deadline:
        time.sleep(0.1)
        current = read()
    if current != expected:
        fail("%s is %r, expected %r" % (what, current, expected))


def wait_for_text(box, expected):
    wait_for("the text box's text", lambda: text_of(box), expected)


class Heard:
    """The change events a screen reader listening to the program would hear."""

    def __init__(self, *kinds):
        self.events = []
        pyatspi.Registry.registerEventListener(self._record, *kinds)
        # The program learns of the new listener by a signal of its own.
        self.pump(0.5)

    def _record(self, event):
        self.events.append((str(event.type), event.source.name))

    @staticmethod
    def pump(seconds):
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not context.iteration(False):
                time.sleep(0.02)

    def expect(self, kind, source, timeout=10.0):
        deadline = time.monotonic() + timeout
        while (kind, source) not in self.events and time.monotonic() < deadline:
            self.pump(0.1)
        if (kind, source) not in self.events:
            fail("no %s event from %r; heard %r" % (kind, source, self.events))


VALUE_CHANGED = "object:property-change:accessible-value"
DESCRIPTION_CHANGED = "object:property-change:accessible-description"


def check_every_control_named(window):
    """Every object on screen but the bare containers has a name to be read out."""
    unnamed = []
    for accessible in pyatspi.findAllDescendants(window, lambda a: True):
        if not accessible.getState().contains(pyatspi.STATE_SHOWING):
            continue
        if accessible.getRole() != pyatspi.ROLE_FILLER and not accessible.name:
            unnamed.append(accessible.getRoleName())
    if unnamed:
        fail("controls without a name: %s" % ", ".join(unnamed))


def check_slider(window, heard, name, minimum, maximum, start, given, held, hint):
    """Reads the slider's value and range, sets a value as a screen reader may,
    is told of the change, and hears the hint follow it."""
    slider = named(window, pyatspi.ROLE_SLIDER, name)
    value = slider.queryValue()
    found = (value.minimumValue, value.maximumValue, value.currentValue)
    if found != (minimum, maximum, start):
        fail("%r: range and value %r, expected %r" % (name, found, (minimum, maximum, start)))
    value.currentValue = given
    wait_for("%r value" % name, lambda: value.currentValue, held)
    wait_for("%r description" % name, lambda: slider.description, hint)
    heard.expect(VALUE_CHANGED, name)
    heard.expect(DESCRIPTION_CHANGED, name)
    print("%s: set %r, holds %r, described %r" % (name, given, held, slider.description))
    return slider


def main():
    window = find_window()
    print("found window:", window.name)
    # A screen reader lists windows by their role; a filler is not one.
    if window.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
        fail("the window has the role %s" % window.getRoleName())
    heard = Heard(VALUE_CHANGED, DESCRIPTION_CHANGED)
    check_every_control_named(window)

    wumble = named(window, pyatspi.ROLE_PUSH_BUTTON, "Wumble")
    if not wumble.description:
        fail("the Wumble button has no description")
    print("Wumble button, description:", wumble.description)

    logo = named(window, pyatspi.ROLE_IMAGE, "Logo")
    if not logo.description.startswith("Created by Quillmarsh Software - "):
        fail("the logo is described as %r" % logo.description)

    box = find(window,
               lambda a: a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
               and a.getState().contains(pyatspi.STATE_EDITABLE),
               "editable text box")
    print("text box:", repr(box.name), "-", repr(box.description))
    if not box.name:
        fail("the text box has no accessible name")
    if not box.getState().contains(pyatspi.STATE_FOCUSABLE):
        fail("the text box cannot take the keyboard focus")

    # The sliders are enabled while the type of change is Random (the start).
    bias = check_slider(window, heard, "Random bias", 0.0, 100.0, 50.0, 12.5, 12.5,
                        "Change likelihood of uppercase or lowercase - 12%")
    check_slider(window, heard, "Max same case", 1.0, 10.0, 5.0, 7.4, 7.0,
                 "Maximum number of the same case in a row - 7 letters")

    # A deterministic change: alternating, starting with upper case.
    press(named(window, pyatspi.ROLE_RADIO_BUTTON, "Alternating"))
    press(named(window, pyatspi.ROLE_RADIO_BUTTON, "Upper Case"))

    # Alternating disables the sliders: a screen reader may not move them either.
    wait_for("the bias slider's sensitivity",
             lambda: bias.getState().contains(pyatspi.STATE_SENSITIVE), False)
    bias.queryValue().currentValue = 80.0
    time.sleep(0.3)
    if bias.queryValue().currentValue != 12.5:
        fail("the disabled bias slider was moved to %r" % bias.queryValue().currentValue)

    box.queryEditableText().setTextContents("hello world")
    wait_for_text(box, "hello world")

    press(wumble)
    wait_for_text(box, "HeLlO WoRlD")
    print("after Wumble:", text_of(box))

    press(named(window, pyatspi.ROLE_PUSH_BUTTON, "Unwumble"))
    wait_for_text(box, "hello world")
    print("after Unwumble:", text_of(box))
    print("all checks passed")


if __name__ == "__main__":
    main()

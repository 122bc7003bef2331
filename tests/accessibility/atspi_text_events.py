#!/usr/bin/python3
"""Drives a lone text view through AT-SPI, as a screen reader would, and
listens to what it reports.

Writes through the editable-text interface, moves the caret and selects
through the text interface, types keys with xdotool, and checks that the
text-changed, caret-moved and selection-changed events arrive with the
offsets of the text as the text interface reads it back (a line break is
the two units CR LF).
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

CAPTION = "Text view host"
INSERTED = "object:text-changed:insert"
DELETED = "object:text-changed:delete"
CARET = "object:text-caret-moved"
SELECTION = "object:text-selection-changed"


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


class Heard:
    """The events a screen reader listening to the view would hear."""

    def __init__(self, *kinds):
        self.events = []
        pyatspi.Registry.registerEventListener(self._record, *kinds)
        # The program learns of the new listener by a signal of its own.
        self.pump(0.5)

    def _record(self, event):
        self.events.append((str(event.type), event.detail1, event.detail2, event.any_data,
                            event.source.name))

    @staticmethod
    def pump(seconds):
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not context.iteration(False):
                time.sleep(0.02)

    def clear(self):
        """Forgets what was heard so far, late arrivals included."""
        self.pump(0.3)
        self.events = []

    def expect(self, kind, detail1, detail2=None, data=None, timeout=10.0):
        def matches(event):
            return (event[0] == kind and event[1] == detail1
                    and (detail2 is None or event[2] == detail2)
                    and (data is None or event[3] == data) and event[4] == "Text")

        deadline = time.monotonic() + timeout
        while not any(matches(e) for e in self.events) and time.monotonic() < deadline:
            self.pump(0.1)
        if not any(matches(e) for e in self.events):
            fail("no %s (%r, %r, %r) from the text view; heard %r"
                 % (kind, detail1, detail2, data, self.events))


def wait_for(what, read, expected, timeout=10.0):
    deadline = time.monotonic() + timeout
    current = read()
    while current != expected and time.monotonic() < deadline:
        time.sleep(0.1)
        current = read()
    if current != expected:
        fail("%s is %r, expected %r" % (what, current, expected))


def xdotool(*arguments):
    subprocess.run(["xdotool"] + list(arguments), check=True, timeout=30)


def main():
    window = find_window()
    box = pyatspi.findDescendant(
        window, lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.name == "Text", True)
    if box is None:
        fail("no text named 'Text' in the window")
    state = box.getState()
    for wanted, name in ((pyatspi.STATE_EDITABLE, "editable"),
                         (pyatspi.STATE_MULTI_LINE, "multi-line"),
                         (pyatspi.STATE_FOCUSABLE, "focusable")):
        if not state.contains(wanted):
            fail("the text view is not %s" % name)
    text = box.queryText()
    editable = box.queryEditableText()
    heard = Heard(INSERTED, DELETED, CARET, SELECTION)

    def content():
        return text.getText(0, -1)

    # Writing through the editable-text interface.
    editable.setTextContents("hello world")
    wait_for("the text", content, "hello world")
    heard.expect(INSERTED, 0, 11, "hello world")

    heard.clear()
    editable.insertText(5, ",", 1)
    wait_for("the text", content, "hello, world")
    heard.expect(INSERTED, 5, 1, ",")

    heard.clear()
    editable.deleteText(0, 1)
    wait_for("the text", content, "ello, world")
    heard.expect(DELETED, 0, 1, "h")

    # A line break is one LF, in the text and in the events alike, as in
    # Qt's and GTK's own text boxes.
    heard.clear()
    editable.insertText(11, "\nsecond line", 12)
    wait_for("the text", content, "ello, world\nsecond line")
    heard.expect(INSERTED, 11, 12, "\nsecond line")
    if text.characterCount != 23:
        fail("the text counts %d characters, expected 23" % text.characterCount)
    print("written:", repr(content()))

    # The caret and the selection through the text interface.
    heard.clear()
    text.setCaretOffset(3)
    wait_for("the caret", lambda: text.caretOffset, 3)
    heard.expect(CARET, 3)

    heard.clear()
    text.setSelection(0, 2, 6)
    wait_for("the selection", lambda: text.getSelection(0), (2, 6))
    heard.expect(SELECTION, 0)
    heard.expect(CARET, 6)
    if text.getNSelections() != 1:
        fail("%d selections, expected 1" % text.getNSelections())

    heard.clear()
    text.removeSelection(0)
    wait_for("the number of selections", text.getNSelections, 0)
    heard.expect(SELECTION, 0)
    print("caret and selection set and heard")

    # Reading by item, as a screen reader reads on.
    word = text.getTextAtOffset(1, pyatspi.TEXT_BOUNDARY_WORD_START)
    if tuple(word) != ("ello", 0, 4):
        fail("the word at 1 is %r" % (word,))
    line = text.getTextAtOffset(15, pyatspi.TEXT_BOUNDARY_LINE_START)
    if tuple(line) != ("second line", 12, 23):
        fail("the line at 15 is %r" % (line,))
    x, y, width, height = text.getCharacterExtents(14, pyatspi.DESKTOP_COORDS)
    if width <= 0 or height <= 0:
        fail("the character at 14 has the extents %r" % ((x, y, width, height),))
    at = text.getOffsetAtPoint(x + width // 2, y + height // 2, pyatspi.DESKTOP_COORDS)
    if at != 14:
        fail("the offset at the middle of the character at 14 is %d" % at)

    # Keys typed on the keyboard are heard like any other edit.
    heard.clear()
    text.setCaretOffset(23)
    wait_for("the caret", lambda: text.caretOffset, 23)
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                            "^%s$" % CAPTION], capture_output=True, text=True, timeout=30)
    ids = found.stdout.split()
    if not ids:
        fail("xdotool finds no window named %r" % CAPTION)
    xdotool("windowfocus", "--sync", ids[0])
    heard.clear()
    xdotool("type", "--delay", "50", "Z")
    wait_for("the text", content, "ello, world\nsecond lineZ")
    heard.expect(INSERTED, 23, 1, "Z")
    heard.expect(CARET, 24)

    heard.clear()
    xdotool("key", "BackSpace")
    wait_for("the text", content, "ello, world\nsecond line")
    heard.expect(DELETED, 23, 1, "Z")
    heard.expect(CARET, 23)

    heard.clear()
    xdotool("key", "Return")
    wait_for("the text", content, "ello, world\nsecond line\n")
    heard.expect(INSERTED, 23, 1, "\n")
    heard.expect(CARET, 24)
    print("typed and heard:", repr(content()))

    # A whole new text is heard as the old one going and the new one coming;
    # U+2029 is a unit of the text like any other.
    heard.clear()
    editable.setTextContents("new\u2029text")
    wait_for("the text", content, "new\u2029text")
    heard.expect(DELETED, 0, 24, "ello, world\nsecond line\n")
    heard.expect(INSERTED, 0, 8, "new\u2029text")
    print("all checks passed")


if __name__ == "__main__":
    main()

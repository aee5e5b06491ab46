#!/usr/bin/python3
"""Waits on the state of a GTK file dialog of one process through the accessibility bus, so a test
that drives the real dialog with key presses knows when the dialog is ready for the next one.
Run by the system's Python (it needs the Atspi bindings). Exit status 0 once the condition holds,
1 at the deadline with what was last seen on standard error.

  dialog_probe.py PID TITLE location [TEXT] the focused entry (reads TEXT)
  dialog_probe.py PID TITLE rows NAME...    the file list shows exactly these names
  dialog_probe.py PID TITLE selected N      N rows of the file list are selected
  dialog_probe.py PID TITLE gone            no such dialog any more
  dialog_probe.py PID TITLE active          the dialog has the keyboard focus
  dialog_probe.py PID TEXT alert            a message dialog whose text contains TEXT
  dialog_probe.py PID TEXT alert-focused    that, with the keyboard focus
  dialog_probe.py PID TEXT no-alert         none"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Late in a full run the tests that read dialogs run several times slower than on their own (the
# assistant's: 25-50 s against 8 s), and a 30-second deadline at times saw no dialog there.
TIMEOUT = 90


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def process_roots(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            yield app


def dialog(pid, title):
    for app in process_roots(pid):
        for i in range(app.get_child_count()):
            window = app.get_child_at_index(i)
            if window is not None and window.get_name() == title and \
                    window.get_state_set().contains(Atspi.StateType.SHOWING):
                return window
    return None


def alert(pid, text):
    """A shown window of the process (not a file dialog) with a label holding the text."""
    for app in process_roots(pid):
        for i in range(app.get_child_count()):
            window = app.get_child_at_index(i)
            if window is None or not window.get_state_set().contains(Atspi.StateType.SHOWING) \
                    or window.get_role() == Atspi.Role.FILE_CHOOSER:
                continue
            for node in walk(window):
                if node.get_role() == Atspi.Role.LABEL and text in (node.get_name() or ""):
                    return window
    return None


def file_list(window):
    for node in walk(window):
        if node.get_role() == Atspi.Role.TABLE and node.get_name() == "Files" and \
                node.get_state_set().contains(Atspi.StateType.SHOWING):
            return node
    return None


def names(table):
    """The text of each row's name column (an icon and a text cell)."""
    shown = []
    for row in range(Atspi.Table.get_n_rows(table)):
        cell = Atspi.Table.get_accessible_at(table, row, 0)
        parts = [cell.get_name()] + [cell.get_child_at_index(i).get_name()
                                     for i in range(cell.get_child_count())]
        shown.append("".join(p for p in parts if p))
    return shown


def check(args):
    pid, subject, what = int(args[0]), args[1], args[2]
    if what == "no-alert":
        return alert(pid, subject) is None, "an alert"
    window = alert(pid, subject) if what.startswith("alert") else dialog(pid, subject)
    if what == "gone":
        return window is None, "still open"
    if window is None:
        return False, "no dialog"
    # Keys go to the window with the focus: a test presses them once the dialog has it.
    active = window.get_state_set().contains(Atspi.StateType.ACTIVE)
    if what == "alert":
        return True, ""
    if what in ("alert-focused", "active"):
        return active, "shown without the focus"
    if what == "location":
        # The focused entry; with a text given, once it reads exactly that.
        for node in walk(window):
            states = node.get_state_set()
            if node.get_role() == Atspi.Role.TEXT and states.contains(Atspi.StateType.FOCUSED) \
                    and states.contains(Atspi.StateType.SHOWING):
                typed = Atspi.Text.get_text(node, 0, -1)
                return len(args) < 4 or typed == args[3], f"entry {typed!r}"
        return False, "no focused entry"
    table = file_list(window)
    if table is None:
        return False, "no file list"
    if what == "rows":
        shown = names(table)
        return sorted(shown) == sorted(args[3:]), f"rows {shown}"
    if what == "selected":
        count = Atspi.Table.get_n_selected_rows(table)
        return count == int(args[3]), f"{count} selected"
    raise SystemExit(f"unknown condition {what}")


def main():
    deadline = time.monotonic() + TIMEOUT
    seen = ""
    while time.monotonic() < deadline:
        try:
            done, seen = check(sys.argv[1:])
        except gi.repository.GLib.Error as e:  # a window that went away while being read
            done, seen = False, str(e)
        if done:
            return 0
        time.sleep(0.1)
    print(f"dialog_probe {' '.join(sys.argv[1:])}: {seen}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())

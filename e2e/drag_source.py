#!/usr/bin/python3
"""A tiny drag source of another program: a window that drags the files named on the command
line as text/uri-list. "--at X,Y" places it (default the screen's top-left corner). Prints
"ready" once it is shown, "begin" when a drag starts and "end" when it ends, then quits."""

import sys
from pathlib import Path

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

args = sys.argv[1:]
at = (0, 0)
if args[:1] == ["--at"]:
    at = tuple(int(v) for v in args[1].split(","))
    args = args[2:]
uris = [Path(p).resolve().as_uri() for p in args]

window = Gtk.Window(title="vaxel-drag-source")
window.set_default_size(120, 80)
window.move(*at)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()


def on_get(_widget, _context, selection, _info, _time):
    selection.set_uris(uris)


def say(word):
    print(word, flush=True)
    return False


box.connect("drag-data-get", on_get)
box.connect("drag-begin", lambda *_: say("begin"))
box.connect("drag-end", lambda *_: (say("end"), GLib.timeout_add(200, Gtk.main_quit)))
window.connect("destroy", Gtk.main_quit)
window.connect("map-event", lambda *_: say("ready"))
window.show_all()
Gtk.main()

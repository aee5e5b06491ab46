#!/usr/bin/python3
"""A tiny drag source of another program: a window at the screen's top-left corner that drags
the files named on the command line as text/uri-list. Prints "ready" once it is shown."""

import sys
from pathlib import Path

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

uris = [Path(p).resolve().as_uri() for p in sys.argv[1:]]

window = Gtk.Window(title="vaxel-drag-source")
window.set_default_size(120, 80)
window.move(0, 0)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()


def on_get(_widget, _context, selection, _info, _time):
    selection.set_uris(uris)


box.connect("drag-data-get", on_get)
box.connect("drag-end", lambda *_: GLib.timeout_add(200, Gtk.main_quit))
window.connect("destroy", Gtk.main_quit)


def shown(*_):
    print("ready", flush=True)
    return False


window.connect("map-event", shown)
window.show_all()
Gtk.main()

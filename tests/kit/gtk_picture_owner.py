#!/usr/bin/env python3
"""A GTK program that copies a picture.

Loads the picture file named by its argument into a GdkPixbuf (with its alpha channel),
puts it on the CLIPBOARD with Gtk.Clipboard.set_image, prints "ready" once it owns the
selection and serves it until it is ended (SIGTERM) or its standard input closes.
  gtk_picture_owner.py PICTURE
"""
import signal
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkPixbuf, GLib, Gtk  # noqa: E402


def main():
    if len(sys.argv) != 2:
        print("usage: gtk_picture_owner.py PICTURE", file=sys.stderr)
        return 2
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
    if not pixbuf.get_has_alpha():
        print("gtk_picture_owner.py: the picture has no alpha channel", file=sys.stderr)
        return 1
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    # Takes the selection at once (the owner is set and checked with the server).
    clipboard.set_image(pixbuf)
    print("ready", flush=True)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.HUP | GLib.IOCondition.IN,
                      lambda *_: Gtk.main_quit())
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())

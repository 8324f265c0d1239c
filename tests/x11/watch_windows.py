#!/usr/bin/env python3
"""Watches the top-level windows of an X display: one line per window created, mapped,
unmapped or destroyed ("create 0x400002 800x540", "map 0x400002", ...), flushed at once.
Prints "ready" once it listens, so that nothing created after that line is missed.
Ends after SECONDS (default 600) or when killed; it never waits for an event longer than
half a second at a time.

usage: watch_windows.py [SECONDS]
"""
import ctypes
import ctypes.util
import select
import sys
import time

CREATE_NOTIFY, DESTROY_NOTIFY, UNMAP_NOTIFY, MAP_NOTIFY = 16, 17, 18, 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong)]


class XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("override_redirect", ctypes.c_int)]


class XWindowChangeEvent(ctypes.Structure):
    """The shape shared by MapNotify, UnmapNotify and DestroyNotify."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xany", XAnyEvent), ("xcreate", XCreateWindowEvent),
                ("xchange", XWindowChangeEvent), ("pad", ctypes.c_long * 24)]


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 600.0
    name = ctypes.util.find_library("X11") or "libX11.so.6"
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        print("watch_windows.py: cannot open the display", file=sys.stderr)
        return 1
    root = x11.XDefaultRootWindow(dpy)
    x11.XSelectInput(dpy, root, SUBSTRUCTURE_NOTIFY_MASK)
    x11.XSync(dpy, 0)
    print("ready", flush=True)
    fd = x11.XConnectionNumber(dpy)
    end = time.monotonic() + seconds
    ev = XEvent()
    while time.monotonic() < end:
        if x11.XPending(dpy) == 0:
            select.select([fd], [], [], 0.5)
            continue
        x11.XNextEvent(dpy, ctypes.byref(ev))
        if ev.type == CREATE_NOTIFY:
            c = ev.xcreate
            print(f"create {c.window:#x} {c.width}x{c.height}", flush=True)
        elif ev.type in (MAP_NOTIFY, UNMAP_NOTIFY, DESTROY_NOTIFY):
            what = {MAP_NOTIFY: "map", UNMAP_NOTIFY: "unmap", DESTROY_NOTIFY: "destroy"}[ev.type]
            print(f"{what} {ev.xchange.window:#x}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

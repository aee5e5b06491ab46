"""A display of a test's own for the tests that use the real pointer and keyboard (drags from
another program, the native file dialogs): other tests' windows on the shared display can take
neither the pointer nor the focus from it."""

import os
import queue
import subprocess
import threading

from webdriver import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
# The accessibility bindings are the system Python's.
SYSTEM_PYTHON = "/usr/bin/python3"
SCREEN = (1600, 1000)


class PrivateDisplay:
    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        # Xvfb writes the display number once it accepts clients.
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def env(self):
        return {"DISPLAY": self.name}

    def xdotool(self, *args, timeout=30):
        out = subprocess.run(["xdotool", *map(str, args)], env={**os.environ, **self.env()},
                             capture_output=True, text=True, timeout=timeout)
        if out.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(map(str, args))}: {out.stderr.strip()}")
        return out.stdout.strip()

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()


def app_pid(app):
    """The app's process: the child WebKitWebDriver started."""
    return app.pid


def main_window(app):
    """The app's main window on the shared display (`--all`: xdotool ORs its criteria by default,
    which would also find other tests' windows). Searched until found: a search walks every
    window on the display and gives up when one of them goes away meanwhile."""
    pid = str(app_pid(app))

    def found():
        out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", pid,
                              "--name", "^Vaxel SSH$"], capture_output=True, text=True,
                             timeout=20).stdout.split()
        return out[0] if len(out) == 1 else None
    return wait_until(found, 20, 0.2, "the app's main window")


def dialog_probe(display, pid, subject, *condition):
    """Waits (under the probe's own deadline) until a dialog of the app is in that state; display
    None is the shared one. The app needs its accessibility bridge on (NO_AT_BRIDGE=0)."""
    out = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "dialog_probe.py"), str(pid), subject,
                          *map(str, condition)],
                         env={**os.environ, **(display.env() if display else {})},
                         capture_output=True, text=True, timeout=150)
    if out.returncode != 0:
        raise AssertionError(out.stderr.strip() or "dialog_probe failed")


def answer_message_box(pid, message, key, display=None):
    """Presses a key in the app's message box showing the message: once it is shown, its window
    is given the keyboard focus (no window manager does) and the key goes to it. Returns once
    the box has closed."""
    dialog_probe(display, pid, message, "alert")
    env = {**os.environ, **(display.env() if display else {})}

    def xdotool(*args, check=True):
        return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                              check=check, timeout=30).stdout.split()

    def box():
        # The app's mapped window that stands for another (the main window).
        found = [w for w in xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", ".",
                                    check=False)
                 if "window id #" in subprocess.run(["xprop", "-id", w, "WM_TRANSIENT_FOR"],
                                                    env=env, capture_output=True,
                                                    text=True).stdout]
        return found[0] if len(found) == 1 else None
    xdotool("windowfocus", "--sync", wait_until(box, message="the message box's window"))
    dialog_probe(display, pid, message, "alert-focused")
    xdotool("key", key)
    dialog_probe(display, pid, message, "no-alert")


class DragSource:
    """The drag source program on the display; its lines tell how far the drag has come."""

    def __init__(self, display, paths, at):
        self.process = subprocess.Popen(
            [SYSTEM_PYTHON, os.path.join(HERE, "drag_source.py"), "--at", f"{at[0]},{at[1]}",
             *paths], env={**os.environ, **display.env(), "NO_AT_BRIDGE": "1"},
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def wait_line(self, wanted, timeout=20):
        while True:
            try:
                line = self.lines.get(timeout=timeout)
            except queue.Empty:
                raise AssertionError(f"the drag source did not say {wanted!r}") from None
            if line == wanted:
                return

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=10)

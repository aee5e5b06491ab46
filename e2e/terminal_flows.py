"""What the terminal tests share: the sshd fixture's facts, opening a session from the sidebar,
answering the host-key prompt, typing into xterm and reading its buffer, and screenshot pixels."""

import os
import re
import struct
import subprocess
import sys
import time
import unittest
import zlib

from base import AppTestCase
from connection_flows import (choose_folder, exists, fill, ref, testid, wait_element, wait_gone,
                              wait_toast)

ENTER = "\ue007"
CONTROL = "\ue009"
SHIFT = "\ue008"
INSERT = "\ue016"
# Output waits are generous: the shell's start-up and the flood take their time under Xvfb.
OUTPUT_TIMEOUT = 30
# A connect runs TCP, key exchange, the Secret Service and the shell set-up on a loaded machine.
CONNECT_TIMEOUT = 60


class SshdTestCase(AppTestCase):
    """An app test against the sshd fixture; a failure also shows the end of sshd's log."""

    @classmethod
    def setUpClass(cls):
        cls.env = sshd_env()
        super().setUpClass()

    def run(self, result=None):
        result = result or self.defaultTestResult()
        before = len(result.failures) + len(result.errors)
        super().run(result)
        if len(result.failures) + len(result.errors) > before and self.env.get("LOG"):
            try:
                with open(self.env["LOG"], errors="replace") as f:
                    print("sshd log:\n" + f.read()[-3000:], file=sys.stderr)
            except OSError as e:
                print(f"no sshd log: {e}", file=sys.stderr)
        return result


def sshd_env():
    """The sshd fixture's KEY=VALUE file, or a skip when the fixture or its users are missing."""
    path = os.environ.get("VAXEL_SSHD_ENV")
    if not path:
        raise unittest.SkipTest("no sshd fixture (VAXEL_SSHD_ENV)")
    if not os.path.exists(path):
        raise RuntimeError(f"the sshd fixture wrote no {path}")
    env = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key:
                env[key] = value
    if not env.get("PASSWORD"):
        raise unittest.SkipTest("the sshd fixture has no password users (not root)")
    return env


def host_fingerprint(env, key_type="ed25519"):
    """SHA256 fingerprint of one of the fixture's host keys, as ssh-keygen prints it."""
    path = os.path.join(env["STATE"], "hostkeys", f"ssh_host_{key_type}_key.pub")
    out = subprocess.run(["ssh-keygen", "-lf", path], check=True, capture_output=True, text=True)
    return out.stdout.split()[1]


def save_connection(app, name, env, port=None, folder=None):
    """Saves a password connection through the editor ("仅保存"); returns its id."""
    app.click(app.find(testid("sidebar-new-connection")))
    wait_element(app, testid("connection-editor"))
    fill(app, testid("editor-name"), name)
    fill(app, testid("editor-host"), "127.0.0.1")
    fill(app, testid("editor-port"), str(port or env["PORT"]))
    fill(app, testid("editor-username"), env["USER"])
    if folder is not None:
        choose_folder(app, folder)
    app.click(app.find(testid("editor-auth-password")))
    fill(app, testid("editor-password"), env["PASSWORD"])
    app.click(app.find(testid("editor-save")))
    wait_gone(app, testid("connection-editor"))
    wait_toast(app, f"连接「{name}」已保存")
    return app.wait_for(lambda: app.script(
        "const c = [...document.querySelectorAll('[data-testid=sidebar-card]')]"
        ".find(c => c.querySelector('.sidebar-card-name').textContent === arguments[0]);"
        "return c ? c.dataset.connectionId : null;", name), message=f"card {name}")


def open_theme_menu(app):
    """A long press on the theme button opens the quick menu."""
    theme = app.find(testid("tab-bar-theme"))
    app.perform_actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                          "actions": [
                              {"type": "pointerMove", "duration": 0, "origin": ref(theme),
                               "x": 0, "y": 0},
                              {"type": "pointerDown", "button": 0},
                              {"type": "pause", "duration": 900},
                              {"type": "pointerUp", "button": 0}]}])
    wait_element(app, testid("theme-quick-menu"))


def session_ids(app):
    return app.script(
        "return [...document.querySelectorAll('[data-testid=terminal-view]')]"
        ".map(v => v.dataset.sessionId);")


def connect_from_sidebar(app, connection_id):
    """Clicks the connection's card; returns the id of the session it opened."""
    before = set(session_ids(app))
    # The sidebar folds to its rail while sessions are open.
    if exists(app, testid("sidebar-expand")):
        app.click(app.find(testid("sidebar-expand")))
    card = testid("sidebar-card", connection_id=connection_id)
    wait_element(app, card)
    app.click(app.find(card + " .sidebar-card-main"))
    return app.wait_for(lambda: next(iter(set(session_ids(app)) - before), None),
                        message="a new terminal view")


def view(session_id):
    return testid("terminal-view", session_id=session_id)


def status(app, session_id):
    return app.script("const v = document.querySelector(arguments[0]);"
                      "return v ? v.dataset.status : null;", view(session_id))


def wait_status(app, session_id, wanted, timeout=OUTPUT_TIMEOUT):
    app.wait_for(lambda: status(app, session_id) == wanted, timeout=timeout,
                 message=f"session status {wanted} (is {status(app, session_id)})")


def host_key_prompt(app, timeout=OUTPUT_TIMEOUT):
    """Waits for the prompt; returns what it shows."""
    wait_element(app, testid("host-key-prompt"), message="the host-key prompt")
    app.wait_for(lambda: exists(app, testid("host-key-fingerprint")), timeout=timeout)
    return app.script(
        "const q = id => document.querySelector(`[data-testid=${id}]`);"
        "const t = id => q(id) ? q(id).textContent.replace(/\\s+/g, ' ').trim() : null;"
        "return {changed: q('host-key-prompt').dataset.changed, target: t('host-key-target'),"
        " algorithm: t('host-key-algorithm'), fingerprint: t('host-key-fingerprint'),"
        " previous: q('host-key-previous') ? q('host-key-previous').querySelector('code')"
        ".textContent.trim() : null, title: q('host-key-prompt').querySelector('h2, h3')"
        ".textContent.trim(), focused: document.activeElement ?"
        " document.activeElement.dataset.testid || null : null};")


def answer_host_key(app, accept):
    """Answers the shown prompt and waits until it is gone (or replaced by the next request)."""
    css = testid("host-key-prompt")
    app.script("document.querySelector(arguments[0]).__e2eAnswered = true;", css)
    app.click(app.find(testid("host-key-accept" if accept else "host-key-reject")))
    app.wait_for(lambda: app.script(
        "const p = document.querySelector(arguments[0]); return !p || !p.__e2eAnswered;", css),
        message="the answered host-key prompt to go")


def open_session(app, connection_id):
    """Connects from the sidebar, trusting the key if asked, and waits for the shell."""
    session = connect_from_sidebar(app, connection_id)
    settle_session(app, session)
    return session


def settle_session(app, session):
    """Waits for the session to connect, accepting a host-key prompt on the way."""
    def settled():
        if exists(app, testid("host-key-prompt")):
            answer_host_key(app, True)
        return status(app, session) == "connected"
    app.wait_for(settled, timeout=CONNECT_TIMEOUT, message=f"session {session} to connect")
    wait_prompt(app, session)


def screen_geometry(app, session_id):
    """The emulator's screen in page pixels and its cell size."""
    geometry = app.script(
        "const v = document.querySelector(arguments[0]);"
        "const r = v.querySelector('.xterm-screen').getBoundingClientRect();"
        "const h = v.querySelector('[data-testid=terminal-container]').getBoundingClientRect();"
        "return {left: r.left, top: r.top, width: r.width, height: r.height,"
        " hostWidth: h.width, hostHeight: h.height, ratio: window.devicePixelRatio};",
        view(session_id))
    snap = snapshot(app, session_id, 1)
    geometry["cellWidth"] = geometry["width"] / snap["cols"]
    geometry["cellHeight"] = geometry["height"] / snap["rows"]
    return geometry


def cell_centre(geometry, col, row):
    """Offsets of a cell's centre from the screen element's centre (pointer actions' origin)."""
    x = (col + 0.5) * geometry["cellWidth"] - geometry["width"] / 2
    y = (row + 0.5) * geometry["cellHeight"] - geometry["height"] / 2
    return int(x), int(y)


def double_click_cell(app, session_id, col, row):
    screen = app.find(view(session_id) + " .xterm-screen")
    x, y = cell_centre(screen_geometry(app, session_id), col, row)
    move = {"type": "pointerMove", "duration": 0, "origin": ref(screen), "x": x, "y": y}
    press = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
    app.perform_actions([{"type": "pointer", "id": "mouse",
                          "parameters": {"pointerType": "mouse"},
                          "actions": [move] + press + press}])


# The xterm buffer, through the page's read-only probe.
def snapshot(app, session_id, lines=200):
    return app.script(
        "const p = (window.__vaxelTerminals || {})[arguments[0]];"
        "return p ? p(arguments[1]) : null;", session_id, lines)


def screen_lines(app, session_id, lines=200):
    snap = snapshot(app, session_id, lines)
    return snap["lines"] if snap else []


def screen_text(app, session_id, lines=200):
    return "\n".join(screen_lines(app, session_id, lines))


def wait_output(app, session_id, pattern, timeout=OUTPUT_TIMEOUT, lines=200):
    """Waits until the buffer's last lines match the regular expression; returns the match."""
    regex = re.compile(pattern, re.M)

    def found():
        return regex.search(screen_text(app, session_id, lines))
    try:
        return app.wait_for(found, timeout=timeout, message=f"output {pattern!r}")
    except AssertionError:
        tail = "\n".join(screen_lines(app, session_id, 15))
        raise AssertionError(f"no output matching {pattern!r}; the screen ends with:\n{tail}")


def wait_prompt(app, session_id, timeout=OUTPUT_TIMEOUT):
    """The shell's prompt on the cursor's line ("...$ " with nothing typed after it)."""
    def ready():
        snap = snapshot(app, session_id, 1)
        return snap and re.search(r"[$#] ?$", snap["lines"][-1] if snap["lines"] else "")
    try:
        app.wait_for(ready, timeout=timeout, message="a shell prompt")
    except AssertionError:
        tail = "\n".join(screen_lines(app, session_id, 15))
        raise AssertionError(f"no shell prompt; the screen ends with:\n{tail}")


def textarea(app, session_id):
    return app.find(view(session_id) + " textarea.xterm-helper-textarea")


def type_text(app, session_id, text):
    app.send_keys(textarea(app, session_id), text)


def run(app, session_id, command):
    """Types a command and Enter into the session's terminal."""
    type_text(app, session_id, command + ENTER)


def marker():
    """A text that appears in output only where a command printed it."""
    return f"vx{int(time.time() * 1000) % 10**9}"


def chord(app, session_id, *keys):
    """Presses keys together (modifiers first) in the session's terminal, then releases them."""
    app.script("document.querySelector(arguments[0]).focus();",
               view(session_id) + " textarea.xterm-helper-textarea")
    down = [{"type": "keyDown", "value": k} for k in keys]
    up = [{"type": "keyUp", "value": k} for k in reversed(keys)]
    app.perform_actions([{"type": "key", "id": "keyboard", "actions": down + up}])


# The X clipboard.
def set_clipboard(text):
    # xclip stays behind to serve the selection: it must not hold the test's output open.
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)


def get_clipboard():
    out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                         timeout=10)
    return out.stdout.decode(errors="replace") if out.returncode == 0 else None


# Screenshot pixels, without an imaging library: PNG as WebKit writes it (8-bit RGB or RGBA).
def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    pos, chunks, ihdr = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = ihdr
    assert depth == 8 and colour in (2, 6) and interlace == 0, ihdr
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(b"".join(chunks))
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, bpp, rows


def pixel(png, x, y):
    width, height, bpp, rows = png
    return tuple(rows[y][x * bpp:x * bpp + 3])


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb

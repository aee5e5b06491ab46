#!/usr/bin/env python3
"""Output into xterm in the real window, and the memory of the app's processes. Run under
xvfb-run. Prints figures only.
Usage: terminal_render.py <sshd fixture state folder> [--mb 200] [--sessions 10]

The page is measured from outside: a listener of its own counts the ssh-data bytes that
arrive, and each terminal's write() is wrapped (found through React's fiber of the terminal
container) so that the bytes xterm has written are counted in its write callback, the same
point at which the page acknowledges output to the back end. No application code is changed."""

import argparse
import os
import sys
import time

from bench_common import (ROOT, LINE_BYTES, expected_line, fixture_env, fixture_reset, pty_bytes,
                          table, test_file)

sys.path.insert(0, os.path.join(ROOT, "e2e"))
from connection_flows import exists, fill, testid, wait_element, wait_gone  # noqa: E402
from webdriver import App, Profile  # noqa: E402

COMMAND = "cat {}; echo BENCH-END-$((6*7))\n"  # the echoed command line never matches
SENTINEL = "BENCH-END-42"

INSTALL = """
if (window.__bench) return;
const b = window.__bench = {arrived: {}, lastArrival: {}, written: {}, connected: [],
                            hooked: {}, watch: null};
__VAXEL__.listen("ssh-status", (e) => {
    if (e.payload.status === "connected") b.connected.push(e.payload.sessionId);
});
__VAXEL__.listen("ssh-data", (e) => {
    const {sessionId, data} = e.payload;
    const pad = data.endsWith("==") ? 2 : data.endsWith("=") ? 1 : 0;
    b.arrived[sessionId] = (b.arrived[sessionId] || 0) + data.length / 4 * 3 - pad;
    b.lastArrival[sessionId] = performance.now();
});
"""

# Wraps write() of every terminal not wrapped yet; returns the session ids wrapped so far.
HOOK = """
const b = window.__bench, sentinel = arguments[0];
for (const host of document.querySelectorAll("[data-testid=terminal-container]")) {
    const key = Object.keys(host).find((k) => k.startsWith("__reactFiber$"));
    let session = null;
    for (let f = host[key]; f && !session; f = f.return) {
        for (let h = f.memoizedState; h && typeof h === "object" && "next" in h; h = h.next) {
            const v = h.memoizedState;
            if (v && v.current && v.current.terminal && v.current.sessionId) session = v.current;
        }
    }
    if (!session || b.hooked[session.sessionId]) continue;
    // The test files hold no "B": the native indexOf passes over them quickly.
    const includes = (w, data) => {
        const bytes = typeof data === "string" ? new TextEncoder().encode(data) : data;
        const text = (from, to) => String.fromCharCode(...bytes.subarray(from, to));
        const seam = w.tail + text(0, sentinel.length);
        w.tail = text(Math.max(0, bytes.length - sentinel.length), bytes.length);
        if (seam.includes(sentinel)) return true;
        for (let i = bytes.indexOf(66); i >= 0; i = bytes.indexOf(66, i + 1))
            if (text(i, i + sentinel.length) === sentinel) return true;
        return false;
    };
    const id = session.sessionId, term = session.terminal, write = term.write.bind(term);
    b.hooked[id] = term;
    b.written[id] = 0;
    term.write = (data, done) => write(data, () => {
        b.written[id] += data.length;
        const w = b.watch;
        if (w && w.id === id && w.end === null && includes(w, data)) w.end = performance.now();
        if (done) done();
    });
}
return Object.keys(b.hooked);
"""

START = """
const b = window.__bench, [id, command] = arguments;
b.watch = {id, start: performance.now(), end: null, tail: "",
           written: b.written[id], arrived: b.arrived[id] || 0};
__VAXEL__.invoke("ssh_write", {sessionId: id, data: command});
"""

# The logical lines (wrapped rows joined) above the sentinel's output line, last first.
TAIL_LINES = """
const [id, sentinel, count] = arguments, buffer = window.__bench.hooked[id].buffer.active;
let y = buffer.length - 1;
while (y >= 0 && buffer.getLine(y).translateToString(true) !== sentinel) y -= 1;
const lines = [];
let text = "";
for (y -= 1; y >= 0 && lines.length < count; y -= 1) {
    const line = buffer.getLine(y);
    text = line.translateToString(true) + text;
    if (!line.isWrapped) { lines.push(text); text = ""; }
}
return lines;
"""


def app_processes(driver_pid):
    """The processes started under WebKitWebDriver: vaxel_ssh and its WebKit helpers."""
    children = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(parent, []).append(int(pid))
        except (OSError, IndexError):
            pass
    found, todo = [], list(children.get(driver_pid, []))
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo += children.get(pid, [])
    return found


def memory(driver_pid):
    """(rows of name, pid, PSS MB, RSS MB; PSS total; RSS total) from smaps_rollup."""
    rows, pss_total, rss_total = [], 0, 0
    for pid in app_processes(driver_pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/smaps_rollup") as f:
                fields = {l.split(":")[0]: int(l.split()[1]) for l in f if l.split()[-1] == "kB"}
        except OSError:
            continue
        pss, rss = fields["Pss"] / 1024, fields["Rss"] / 1024
        rows.append([name, str(pid), f"{pss:.0f}", f"{rss:.0f}"])
        pss_total, rss_total = pss_total + pss, rss_total + rss
    return rows, pss_total, rss_total


def save_connection(app, env):
    app.click(wait_element(app, testid("sidebar-new-connection")))
    wait_element(app, testid("connection-editor"))
    fill(app, testid("editor-name"), "bench")
    fill(app, testid("editor-host"), "127.0.0.1")
    fill(app, testid("editor-port"), env["PORT"])
    fill(app, testid("editor-username"), env["USER"])
    app.click(app.find(testid("editor-auth-password")))
    fill(app, testid("editor-password"), env["PASSWORD"])
    app.click(app.find(testid("editor-save")))
    wait_gone(app, testid("connection-editor"))


class Window:
    def __init__(self, app):
        self.app = app
        app.script(INSTALL)

    def open_session(self, accept_key=False):
        before = len(self.app.script("return window.__bench.connected;"))
        if exists(self.app, testid("sidebar-expand")):  # folded while sessions are open
            self.app.click(self.app.find(testid("sidebar-expand")))
        self.app.click(wait_element(self.app, testid("sidebar-card") + " .sidebar-card-main"))
        if accept_key:
            self.app.click(wait_element(self.app, "[data-testid=host-key-accept]"))
        def connected():
            if exists(self.app, testid("terminal-view") + "[data-status=error]"):
                fixture_reset(self.app.script(
                    "return document.querySelector('[data-testid=terminal-error-message]')"
                    ".textContent;"))
            return len(self.app.script("return window.__bench.connected;")) > before
        self.app.wait_for(connected, timeout=30, message="the session to connect")
        session_id = self.app.script("return window.__bench.connected;")[-1]
        self.app.wait_for(lambda: session_id in self.app.script(HOOK, SENTINEL),
                          message="the terminal of the new session")
        self.settle(session_id)
        return session_id

    def written(self, session_id):
        return self.app.script("return window.__bench.written[arguments[0]];", session_id)

    def settle(self, session_id, quiet=1.0):
        """Waits until the terminal has written nothing for `quiet` seconds."""
        last, since = None, time.monotonic()
        while time.monotonic() - since < quiet:
            now = self.written(session_id)
            if now != last:
                last, since = now, time.monotonic()
            time.sleep(0.1)

    def cat(self, session_id, path, timeout=600):
        """Types the cat command; returns the page's figures once the sentinel is written and
        the terminal has gone quiet."""
        self.app.script(START, session_id, COMMAND.format(path))
        self.app.wait_for(lambda: self.app.script("return window.__bench.watch.end !== null;"),
                          timeout=timeout, interval=0.5, message="the sentinel in the terminal")
        self.settle(session_id)
        return self.app.script("""
            const b = window.__bench, w = b.watch, id = w.id;
            return {seconds: (w.end - w.start) / 1000,
                    arrivalSeconds: (b.lastArrival[id] - w.start) / 1000,
                    written: b.written[id] - w.written, arrived: b.arrived[id] - w.arrived};
        """)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state")
    parser.add_argument("--mb", type=int, default=200)
    parser.add_argument("--sessions", type=int, default=10)
    args = parser.parse_args()
    env = fixture_env(args.state)
    big = test_file(f"cat-{args.mb:03d}m.txt", args.mb * 1_000_000 // LINE_BYTES)
    small = test_file("cat-001m.txt", 10_000)  # same name length: the same echo and prompt
    scrollback = test_file("scrollback.txt", 12_000)  # more than the 10,000 lines kept

    profile = Profile("bench")
    app = App(profile)
    try:
        app.set_window_rect(width=1400, height=900)
        save_connection(app, env)
        window = Window(app)
        first = window.open_session(accept_key=True)
        renderer = app.script("return document.querySelector('.xterm canvas') ? 'WebGL' : 'DOM';")
        time.sleep(3)
        idle = memory(app.driver.pid)

        calibration = window.cat(first, small)
        result = window.cat(first, big)
        expected = calibration["written"] + pty_bytes(big) - pty_bytes(small)
        lines = app.script(TAIL_LINES, first, SENTINEL, 9000)
        total_lines = os.path.getsize(big) // LINE_BYTES
        bad_lines = sum(line != expected_line(total_lines - 1 - k) for k, line in enumerate(lines))

        for _ in range(args.sessions - 1):
            window.cat(window.open_session(), scrollback)
        time.sleep(3)
        full = memory(app.driver.pid)
    finally:
        app.close()
        profile.cleanup()

    rate = result["written"] / result["seconds"] / 1e6
    table(f"xterm output: cat of {os.path.getsize(big) / 1e6:.0f} MB in the window "
          f"({renderer} renderer under Xvfb, compositing "
          f"{'off' if os.environ.get('WEBKIT_DISABLE_COMPOSITING_MODE') else 'on'})",
          ["figure", "value"],
          [["written by xterm (MB/s)", f"{rate:.1f}"],
           ["arrived in the page (MB/s)",
            f"{result['arrived'] / result['arrivalSeconds'] / 1e6:.1f}"],
           ["seconds to the sentinel", f"{result['seconds']:.1f}"],
           ["bytes written / expected", f"{result['written']} / {expected}"],
           ["bytes arrived in the page", f"{result['arrived']}"],
           ["scrollback lines checked / wrong", f"{len(lines)} / {bad_lines}"]])
    intact = result["written"] == expected == result["arrived"] and bad_lines == 0 and lines
    print(f"  no bytes lost: {'yes' if intact else 'NO'}; "
          f"goal >= 25 MB/s: {'met' if rate >= 25 else 'MISSED'}")

    for title, (rows, pss, rss) in [("one idle session", idle),
                                    (f"{args.sessions} sessions with full scrollback", full)]:
        table(f"Memory, {title} (MB, from smaps_rollup)", ["process", "pid", "PSS", "RSS"],
              rows + [["total", "", f"{pss:.0f}", f"{rss:.0f}"]])
    print(f"  one idle session: PSS {idle[1]:.0f} MB, RSS {idle[2]:.0f} MB (goal < 180 MB): "
          f"{'met' if idle[1] < 180 else 'MISSED'} by PSS, "
          f"{'met' if idle[2] < 180 else 'MISSED'} by RSS")


if __name__ == "__main__":
    main()

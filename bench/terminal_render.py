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
import statistics
import subprocess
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

# Whether the cursor's line is a bash prompt.
PROMPT = """
const buffer = window.__bench.hooked[arguments[0]].buffer.active;
const line = buffer.getLine(buffer.baseY + buffer.cursorY);
return !!line && /\\$\\s*$/.test(line.translateToString(true));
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


def settled_memory(driver_pid, quiet=3.0, limit=30.0):
    """memory() once the total has stayed within 1 % for `quiet` seconds (the page's collector
    and allocators give memory back for a while after any work), or after `limit` seconds."""
    samples, start = [], time.monotonic()
    while True:
        samples.append((time.monotonic(), memory(driver_pid)))
        recent = [m[1] for t, m in samples if t >= samples[-1][0] - quiet]
        steady = samples[-1][0] - samples[0][0] >= quiet and max(recent) - min(recent) <= \
            0.01 * samples[-1][1][1]
        if steady or time.monotonic() - start > limit:
            return samples[-1][1]
        time.sleep(0.5)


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
        # Typed before the shell is ready, the command could be eaten by its start-up.
        self.app.wait_for(lambda: self.app.script(PROMPT, session_id), timeout=30,
                          message="the new session's prompt")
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


# xterm.js alone in the same page: a terminal of the same class, options, size and renderer as
# the session's, over the window, fed the same bytes as fast as its write callbacks allow.
REFERENCE = """
const [id, total, sample] = arguments;
const app = window.__bench.hooked[id];
const Terminal = app.constructor;
const webgl = app._addonManager._addons.map((a) => a.instance).find((a) => "onContextLoss" in a);
const box = app.element.parentElement.getBoundingClientRect();
const host = document.createElement("div");
host.style.cssText = `position:fixed;left:${box.left}px;top:${box.top}px;width:${box.width}px;` +
    `height:${box.height}px;z-index:99999;background:#000`;
document.body.appendChild(host);
const term = new Terminal({...app.options, rows: app.rows, cols: app.cols});
term.open(host);
if (webgl) term.loadAddon(new webgl.constructor());
// Distinct lines for 8 MB, written round and round: the parser's work is the same per byte.
const encoder = new TextEncoder(), chunks = [];
for (let n = 0, made = 0; made < 8e6; ) {
    let text = "";
    for (let k = 0; k < 5000; k += 1, n += 1) text += sample.replace("%", String(n).padStart(8, "0"));
    const bytes = encoder.encode(text);
    chunks.push(bytes);
    made += bytes.length;
}
await new Promise((r) => requestAnimationFrame(() => r()));
const start = performance.now();
let sent = 0, written = 0, i = 0;
await new Promise((resolve) => {
    const pump = () => {
        // At most 4 MB waiting in the emulator, as the back end's flow control allows.
        while (sent - written < 4e6 && sent < total) {
            const chunk = chunks[i++ % chunks.length].subarray(0, total - sent);
            sent += chunk.length;
            term.write(chunk, () => {
                written += chunk.length;
                if (written >= total) resolve();
                else pump();
            });
        }
    };
    pump();
});
await new Promise((r) => requestAnimationFrame(() => r()));
const seconds = (performance.now() - start) / 1000;
term.dispose();
host.remove();
return {seconds, written, renderer: webgl ? "WebGL" : "DOM"};
"""

FLOOD = "cat {} {} {} {} {}\n"

# Ctrl+C into a flood: how long output goes on arriving in the emulator after it.
INTERRUPT = """
const [id] = arguments, b = window.__bench;
const at = performance.now();
let last = at, before = b.written[id];
__VAXEL__.invoke("ssh_write", {sessionId: id, data: "\\u0003"});
await new Promise((resolve) => {
    const check = () => {
        const now = performance.now();
        if (b.written[id] !== before) { before = b.written[id]; last = now; }
        if (now - last > 1500) resolve(); else setTimeout(check, 20);
    };
    check();
});
return (last - at) / 1000;
"""


def page_round_trips(app, count=5):
    timings = []
    for _ in range(count):
        start = time.monotonic()
        app.script_async("await new Promise(r => requestAnimationFrame(() => r()));", timeout=60)
        timings.append(time.monotonic() - start)
    return timings


def app_pid(driver_pid):
    for pid in app_processes(driver_pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() == "vaxel_ssh":
                    return pid
        except OSError:
            pass
    return None


def named_cpu_seconds(path):
    """(name, CPU seconds so far, user and system) of /proc/PID or /proc/PID/task/TID; None
    once it has gone."""
    try:
        with open(f"{path}/comm") as f:
            name = f.read().strip()
        with open(f"{path}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return name, (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_seconds(driver_pid):
    """CPU time so far of each of the app's processes, by name (user and system)."""
    seconds = {}
    for pid in app_processes(driver_pid):
        if (found := named_cpu_seconds(f"/proc/{pid}")) is not None:
            name, used = found
            seconds[name] = seconds.get(name, 0) + used
    return seconds


def cpu_per_mb(before, after, mb):
    """Milliseconds of CPU per MB written, by process."""
    return ", ".join(f"{name} {(after[name] - before.get(name, 0)) * 1000 / mb:.0f}"
                     for name in sorted(after))


def process_start_epoch(pid):
    # The boot time from the uptime, to 10 ms: /proc/stat's btime is whole seconds, which put
    # every start up to a second late or early.
    with open("/proc/uptime") as f:
        boot = time.time() - float(f.read().split()[0])
    with open(f"/proc/{pid}/stat") as f:
        ticks = int(f.read().rsplit(")", 1)[1].split()[19])
    return boot + ticks / os.sysconf("SC_CLK_TCK")


def start_up(profile):
    """Seconds from the process's start to the first frame with the connection list."""
    app = App(profile)
    try:
        drawn = app.wait_for(lambda: app.script(
            "const m = performance.getEntriesByName('vaxel-connections-drawn')[0];"
            "return m ? performance.timeOrigin + m.startTime : null;"), timeout=30,
            message="the connection list drawn")
        return drawn / 1000 - process_start_epoch(app_pid(app.driver.pid))
    finally:
        app.close()


def shown_windows():
    """The app's viewable X windows (its toplevel; not GTK's unmapped leader window)."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Vaxel SSH"],
                         capture_output=True, text=True)
    return out.stdout.split()


def set_hidden(app, windows):
    """Iconifies the window (unmapped: Xvfb has no window manager to iconify it), or shows the
    windows hidden before; returns the windows hidden."""
    hidden = windows is None
    windows = shown_windows() if hidden else windows
    for window in windows:
        subprocess.run(["xdotool", "windowunmap" if hidden else "windowmap", window], check=True)
    want = "hidden" if hidden else "visible"
    app.wait_for(lambda: app.script("return document.visibilityState;") == want,
                 message=f"the page {want}")
    return windows


def empty_page_floor(profile):
    """The same web view with an empty page of the app's origin: the floor of the memory."""
    app = App(profile)
    try:
        app.script("location.href = 'vaxel://localhost/empty-floor'; return null;")
        app.wait_for(lambda: app.script("return location.pathname;") == "/empty-floor",
                     message="the empty page")
        return settled_memory(app.driver.pid)
    finally:
        app.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state")
    parser.add_argument("--mb", type=int, default=200)
    parser.add_argument("--sessions", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=3,
                        help="turns of the app and xterm.js alone; the medians are compared")
    parser.add_argument("--highlight-off", action="store_true",
                        help="with no highlight rules, to tell the overlay's share of the cost")
    parser.add_argument("--only", choices=["render", "start-up"],
                        help="only the shown window's rate, or only the start-up times")
    args = parser.parse_args()
    env = fixture_env(args.state)
    big = test_file(f"cat-{args.mb:03d}m.txt", args.mb * 1_000_000 // LINE_BYTES)
    small = test_file("cat-001m.txt", 10_000)  # same name length: the same echo and prompt
    scrollback = test_file("scrollback.txt", 12_000)  # more than the 10,000 lines kept

    # Start-up: the first run of a new profile, then warm runs of the same one.
    if args.only != "render":
        startup_profile = Profile("bench-startup")
        try:
            cold = start_up(startup_profile)
            warm = [start_up(startup_profile) for _ in range(5)]
        finally:
            startup_profile.cleanup()
        if args.only == "start-up":
            print_start_up(cold, warm)
            return
    if args.only != "render":
        floor_profile = Profile("bench-floor")
        try:
            floor = empty_page_floor(floor_profile)
        finally:
            floor_profile.cleanup()

    profile = Profile("bench")
    app = App(profile)
    try:
        app.set_window_rect(width=1400, height=900)
        save_connection(app, env)
        if args.highlight_off:
            app.script("localStorage.setItem('vaxel.terminalHighlightRules', '[]');"
                       "localStorage.setItem('vaxel.terminalHighlightRulesVersion', '2');"
                       "window.__before = true; location.reload(); return null;")
            app.wait_for(lambda: app.script("return !window.__before && !!document.querySelector("
                                            "'[data-testid=sidebar-card]');"),
                         message="the page loaded again")
        no_session = settled_memory(app.driver.pid)
        window = Window(app)
        first = window.open_session(accept_key=True)
        renderer = app.script("return document.querySelector('.xterm canvas') ? 'WebGL' : 'DOM';")
        idle = settled_memory(app.driver.pid)

        calibration = window.cat(first, small)
        expected = calibration["written"] + pty_bytes(big) - pty_bytes(small)
        total_lines = os.path.getsize(big) // LINE_BYTES
        sample = expected_line(0).replace(f"{0:08d}", "%", 1) + "\r\n"
        # The app and xterm.js alone take turns: the machine's speed drifts during a run.
        rounds = []
        for _ in range(args.rounds):
            cpu_before = cpu_seconds(app.driver.pid)
            result = window.cat(first, big)
            cpu_app = cpu_per_mb(cpu_before, cpu_seconds(app.driver.pid), result["written"] / 1e6)
            lines = app.script(TAIL_LINES, first, SENTINEL, 9000)
            bad_lines = sum(line != expected_line(total_lines - 1 - k)
                            for k, line in enumerate(lines))
            cpu_before = cpu_seconds(app.driver.pid)
            reference = app.script_async(REFERENCE, first, result["written"], sample, timeout=600)
            cpu_alone = cpu_per_mb(cpu_before, cpu_seconds(app.driver.pid), result["written"] / 1e6)
            rounds.append({"result": result, "reference": reference, "cpu_app": cpu_app,
                           "cpu_alone": cpu_alone, "lines": lines, "bad_lines": bad_lines})
        if args.only == "render":
            print_rate(args.highlight_off, big, renderer, rounds)
            return

        windows = set_hidden(app, None)
        try:
            hidden = window.cat(first, big)
            hidden_state = app.script("return document.visibilityState;")
        finally:
            set_hidden(app, windows)

        before = window.written(first)
        app.script(START, first, FLOOD.format(*[big] * 5))
        app.wait_for(lambda: window.written(first) > before + 20e6, timeout=60,
                     message="the flood under way")
        flood_trips = page_round_trips(app)
        stop_seconds = app.script_async(INTERRUPT, first, timeout=120)
        window.settle(first)

        print_render(args.highlight_off, big, renderer, rounds, expected, hidden, hidden_state,
                     flood_trips, stop_seconds)
        print_memory(args.sessions, floor, no_session, idle, None)
        print_start_up(cold, warm)
        sys.stdout.flush()

        for n in range(args.sessions - 1):
            try:
                window.cat(window.open_session(), scrollback)
            except AssertionError:
                app.screenshot(f"bench-session-{n + 2}")
                raise
        full = settled_memory(app.driver.pid)
    finally:
        app.close()
        profile.cleanup()
    print_memory(args.sessions, floor, no_session, idle, full)


def rates(rounds):
    """MB/s of the app and of xterm.js alone, each round, and the medians."""
    app = [r["result"]["written"] / r["result"]["seconds"] / 1e6 for r in rounds]
    alone = [r["reference"]["written"] / r["reference"]["seconds"] / 1e6 for r in rounds]
    return app, alone, statistics.median(app), statistics.median(alone)


def print_rate(highlight_off, big, renderer, rounds):
    app, alone, rate, alone_rate = rates(rounds)
    rules = "no highlight rules" if highlight_off else "default highlight rules"
    print(f"cat of {os.path.getsize(big) / 1e6:.0f} MB ({renderer}, {rules}), median of "
          f"{len(rounds)}: app {rate:.1f} MB/s, xterm.js alone {alone_rate:.1f} MB/s, ratio "
          f"{rate / alone_rate:.2f}x (app {', '.join(f'{x:.1f}' for x in app)}; alone "
          f"{', '.join(f'{x:.1f}' for x in alone)})")


def print_render(highlight_off, big, renderer, rounds, expected, hidden, hidden_state,
                 flood_trips, stop_seconds):
    app, alone, rate, alone_rate = rates(rounds)
    last = rounds[-1]
    result = last["result"]
    hidden_rate = hidden["written"] / hidden["seconds"] / 1e6
    compositing = "off" if os.environ.get("WEBKIT_DISABLE_COMPOSITING_MODE") else "on"
    rules = "no highlight rules" if highlight_off else "default highlight rules"
    table(f"xterm output: cat of {os.path.getsize(big) / 1e6:.0f} MB in the window "
          f"({renderer} renderer under Xvfb, compositing {compositing}, {rules})",
          ["figure", "value"],
          [[f"written by xterm in the app (MB/s), median of {len(rounds)}", f"{rate:.1f}"],
           ["  each round", ", ".join(f"{x:.1f}" for x in app)],
           ["xterm.js alone in the same page (MB/s), median",
            f"{alone_rate:.1f} ({last['reference']['renderer']})"],
           ["  each round (taking turns with the app)", ", ".join(f"{x:.1f}" for x in alone)],
           ["app / xterm.js alone, medians", f"{rate / alone_rate:.2f}x"],
           ["CPU ms per MB, app (last round)", last["cpu_app"]],
           ["CPU ms per MB, xterm.js alone (last round)", last["cpu_alone"]],
           ["arrived in the page (MB/s, last round)",
            f"{result['arrived'] / result['arrivalSeconds'] / 1e6:.1f}"],
           ["seconds to the sentinel (last round)", f"{result['seconds']:.1f}"],
           ["bytes written / expected, each round",
            ", ".join(f"{r['result']['written']} / {expected}" for r in rounds)],
           ["bytes arrived in the page, each round",
            ", ".join(str(r["result"]["arrived"]) for r in rounds)],
           ["scrollback lines checked / wrong, each round",
            ", ".join(f"{len(r['lines'])} / {r['bad_lines']}" for r in rounds)],
           [f"iconified window ({hidden_state}): written (MB/s)", f"{hidden_rate:.1f}"],
           ["iconified / shown (median)", f"{hidden_rate / rate:.2f}x"],
           ["iconified bytes written / arrived", f"{hidden['written']} / {hidden['arrived']}"],
           ["page round trips during a flood (ms)",
            ", ".join(f"{t * 1000:.0f}" for t in flood_trips)],
           ["output after Ctrl+C (s)", f"{stop_seconds:.2f}"]])
    intact = all(r["result"]["written"] == expected == r["result"]["arrived"] and
                 r["bad_lines"] == 0 and r["lines"] for r in rounds)
    print(f"  no bytes lost: {'yes' if intact else 'NO'}; goal >= 0.8x of xterm.js alone: "
          f"{'met' if rate >= 0.8 * alone_rate else 'MISSED'}; iconified >= 0.8x: "
          f"{'met' if hidden_rate >= 0.8 * rate else 'MISSED'}; Ctrl+C within 1 s: "
          f"{'met' if stop_seconds <= 1 else 'MISSED'}")


def print_memory(sessions, floor, no_session, idle, full):
    """Without `full`: the figures up to one idle session; with it, the ten sessions' alone."""
    compositing = "off" if os.environ.get("WEBKIT_DISABLE_COMPOSITING_MODE") else "on"
    if full:
        procs, pss, rss = full
        table(f"Memory, {sessions} sessions with full scrollback (MB, smaps_rollup)",
              ["process", "pid", "PSS", "RSS"],
              procs + [["total", "", f"{pss:.0f}", f"{rss:.0f}"]])
        return
    rows = [[title, f"{pss:.0f}", f"{rss:.0f}"]
            for title, (_, pss, rss) in [("empty page of the same web view (floor)", floor),
                                         ("no session", no_session), ("one idle session", idle)]]
    table(f"Memory of every process of the app (MB, smaps_rollup; compositing {compositing})",
          ["state", "PSS", "RSS"], rows)
    for title, (procs, pss, rss) in [("floor", floor), ("one idle session", idle)]:
        table(f"  by process, {title}", ["process", "pid", "PSS", "RSS"],
              procs + [["total", "", f"{pss:.0f}", f"{rss:.0f}"]])
    print(f"  one idle session / floor: {idle[1] / floor[1]:.2f}x by PSS (goal <= 1.2x): "
          f"{'met' if idle[1] <= 1.2 * floor[1] else 'MISSED'}")


def print_start_up(cold, warm):
    warm_sorted = sorted(warm)
    table("Start-up: process start to the connection list drawn (ms)", ["run", "ms"],
          [["cold (first run of a new profile)", f"{cold * 1000:.0f}"],
           ["warm, median of 5", f"{warm_sorted[len(warm) // 2] * 1000:.0f}"],
           ["warm, best / worst", f"{warm_sorted[0] * 1000:.0f} / {warm_sorted[-1] * 1000:.0f}"]])
    print(f"  goal warm < 800 ms: {'met' if warm_sorted[len(warm) // 2] < 0.8 else 'MISSED'}")


if __name__ == "__main__":
    main()

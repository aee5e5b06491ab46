#!/usr/bin/env python3
"""CPU of the app's processes while nobody uses it: the home page, then one connected session
with the file panel open. Run under xvfb-run. Prints figures only.
Usage: idle_cpu.py <sshd fixture state folder> [--seconds 20] [--settle 12] [--variants]

Each figure is the CPU time (user and system, from /proc) of every process started under
WebKitWebDriver (the window, its web, network and other WebKit processes) over the window,
as a percentage of one core. The page is not touched while a window runs: the driver's own
calls would be counted."""

import argparse
import os
import sys
import time

from bench_common import ROOT, fixture_env, fixture_reset, table
from terminal_render import app_processes, named_cpu_seconds

sys.path.insert(0, os.path.join(ROOT, "e2e"))
from connection_flows import exists, testid, wait_element  # noqa: E402
from terminal_flows import (answer_host_key, connect_from_sidebar, save_connection,  # noqa: E402
                            status, wait_prompt)
from webdriver import App, Profile  # noqa: E402


# What is on screen: the faces and whether they move, the page's focus and visibility.
SCENE = """
const faces = [...document.querySelectorAll('img.tty-face')].filter((f) => {
    const r = f.getBoundingClientRect();
    return r.width > 0 && r.bottom > 0 && r.top < innerHeight && getComputedStyle(f).visibility !== 'hidden';
});
return {faces: faces.map((f) => f.dataset.mood + ':' + f.dataset.motion),
        focused: document.hasFocus(), visibility: document.visibilityState};
"""

HIDE_FACES = """
const style = document.createElement('style');
style.id = 'bench-hide-faces';
style.textContent = 'img.tty-face { display: none !important; }';
document.head.appendChild(style);
return null;
"""


def threads(driver_pid):
    """CPU seconds so far of every thread of the app's processes: {(process, thread): s}."""
    seconds = {}
    for pid in app_processes(driver_pid):
        process = named_cpu_seconds(f"/proc/{pid}")
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            found = named_cpu_seconds(f"/proc/{pid}/task/{tid}")
            if process is None or found is None:
                continue
            name, used = found
            # Threads of one kind are summed (llvmpipe-0, llvmpipe-1 ...: "llvmpipe-*").
            kind = name.rstrip("0123456789") + "*" if name[-1:].isdigit() else name
            key = (process[0], kind)
            seconds[key] = seconds.get(key, 0) + used
    return seconds


def measure(app, seconds, settle):
    """Percent of one core over `seconds`, after `settle` seconds of quiet; with the scene and
    the busiest threads."""
    scene = app.script(SCENE)
    time.sleep(settle)  # the window runs on its own; nothing to wait for
    before, start = threads(app.driver.pid), time.monotonic()
    time.sleep(seconds)
    after, elapsed = threads(app.driver.pid), time.monotonic() - start
    use = {key: (after[key] - before.get(key, 0)) * 100 / elapsed for key in after}
    by_process = {}
    for (process, _), percent in use.items():
        by_process[process] = by_process.get(process, 0) + percent
    busiest = sorted(use.items(), key=lambda item: -item[1])[:6]
    return {"total": sum(use.values()), "by_process": by_process, "busiest": busiest,
            "scene": scene}


def wait_toasts_gone(app):
    # Each toast shows a face and fades away on its own timer.
    app.wait_for(lambda: not exists(app, testid("toast")), timeout=30, message="no toast")


def connect(app, connection):
    session = connect_from_sidebar(app, connection)

    def connected():
        if exists(app, testid("host-key-prompt")):
            answer_host_key(app, True)
        if status(app, session) == "error":
            fixture_reset(app.script(
                "const e = document.querySelector('[data-testid=terminal-error-message]');"
                "return e ? e.textContent : 'error';"))
        return status(app, session) == "connected"
    app.wait_for(connected, timeout=60, message="the session to connect")
    wait_prompt(app, session)
    wait_element(app, testid("file-panel"))
    app.wait_for(lambda: exists(app, testid("file-panel") + " .file-entry"), timeout=30,
                 message="the file panel's first listing")
    return session


def run(env, args, reduced_motion):
    profile = Profile("bench-idle")
    if reduced_motion:
        # GTK's animations switched off: the page is asked for reduced motion.
        gtk = os.path.join(profile.env["XDG_CONFIG_HOME"], "gtk-3.0")
        os.makedirs(gtk)
        with open(os.path.join(gtk, "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-enable-animations=false\n")
    app = App(profile)
    results = []
    try:
        connection = save_connection(app, "bench", env)
        wait_toasts_gone(app)
        results.append(("home page", measure(app, args.seconds, args.settle)))
        connect(app, connection)
        wait_toasts_gone(app)
        results.append(("one session, file panel open", measure(app, args.seconds, args.settle)))
        if args.variants and not reduced_motion:
            app.script(HIDE_FACES)
            results.append(("  same, faces hidden by a style",
                            measure(app, args.seconds, args.settle)))
    finally:
        app.close()
        profile.cleanup()
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state")
    parser.add_argument("--seconds", type=float, default=20)
    # Past the terminal cursor's blink timeout (10 s after the last key or click).
    parser.add_argument("--settle", type=float, default=12)
    parser.add_argument("--variants", action="store_true",
                        help="also with the faces hidden, and everything with reduced motion")
    args = parser.parse_args()
    env = fixture_env(args.state)

    results = run(env, args, reduced_motion=False)
    if args.variants:
        results += [(f"{title} (reduced motion)", figures)
                    for title, figures in run(env, args, reduced_motion=True)]

    compositing = "off" if os.environ.get("WEBKIT_DISABLE_COMPOSITING_MODE") else "on"
    table(f"Idle CPU of all the app's processes (% of one core, {args.seconds:.0f} s after "
          f"{args.settle:.0f} s of quiet; the window's default size under Xvfb, compositing "
          f"{compositing})",
          ["state", "total", "by process", "faces on screen", "focus"],
          [[title, f"{r['total']:.1f}",
            ", ".join(f"{p} {v:.1f}" for p, v in sorted(r["by_process"].items())),
            " ".join(r["scene"]["faces"]) or "none",
            f"{'focused' if r['scene']['focused'] else 'unfocused'} {r['scene']['visibility']}"]
           for title, r in results])
    for title, r in results:
        print(f"  busiest threads, {title.strip()}: " +
              ", ".join(f"{p}/{t} {v:.1f}" for (p, t), v in r["busiest"]))
    goals = {"home page": 5, "one session, file panel open": 15}
    for title, goal in goals.items():
        total = dict(results)[title]["total"]
        print(f"  goal {title} <= {goal} %: {'met' if total <= goal else 'MISSED'} ({total:.1f} %)")


if __name__ == "__main__":
    main()

"""The terminal against the real sshd: commands, the grid size, copy and paste, the end of a
session and reconnecting, output highlighting, a live palette change and a flood of output."""

import itertools
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from connection_flows import exists, ref, testid, wait_element, wait_gone  # noqa: E402
from terminal_flows import (  # noqa: E402
    open_theme_menu,
    CONTROL, INSERT, SHIFT, SshdTestCase, cell_centre, chord, connect_from_sidebar, double_click_cell,
    get_clipboard, hex_colour, marker, pixel, read_png, run, save_connection, screen_geometry,
    screen_text, set_clipboard, settle_session, snapshot, status, type_text, view, wait_output,
    wait_prompt, wait_status)


class TerminalSession(SshdTestCase):
    profile_name = "terminal"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.connection = save_connection(cls.app, "本机 sshd", cls.env)

    def shell(self):
        """A new session of the saved connection, at its prompt."""
        session = connect_from_sidebar(self.app, self.connection)
        settle_session(self.app, session)
        return session

    def test_command_output_appears_in_the_terminal(self):
        session = self.shell()
        mark = marker()
        run(self.app, session, f"echo {mark}-$((6*7)); uname -s")
        wait_output(self.app, session, rf"^{mark}-42\nLinux$")
        wait_prompt(self.app, session)
        # The host element holds the emulator on the WebGL renderer.
        canvases = self.app.script(
            "return document.querySelectorAll(arguments[0] + ' .xterm-screen canvas').length;",
            view(session))
        self.assertGreater(canvases, 0)
        # The strip below the last row, where the grid does not fill its element, is not
        # painted black.
        geometry = screen_geometry(self.app, session)
        png = read_png(self.app.screenshot("terminal-command-output"))
        below = geometry["top"] + geometry["height"] + 1
        if geometry["hostHeight"] - geometry["height"] >= 3:
            x = int((geometry["left"] + geometry["width"] / 2) * geometry["ratio"])
            self.assertNotEqual(pixel(png, x, int(below * geometry["ratio"])), (0, 0, 0))

    def test_stty_size_matches_the_grid_after_a_window_resize(self):
        session = self.shell()
        before = snapshot(self.app, session, 1)
        try:
            self.app.set_window_rect(width=1100, height=700)
            after = self.app.wait_for(
                lambda: (lambda s: s if (s["cols"], s["rows"]) != (before["cols"], before["rows"])
                         else None)(snapshot(self.app, session, 1)),
                message="the grid to follow the window")
            # The grid fills its element: less than one cell (and the scroll bar) is left over.
            # The layout may take a few frames to settle after the first change: the figures
            # are read once two reads in a row agree.
            last = {}

            def settled():
                g = screen_geometry(self.app, session)
                s = snapshot(self.app, session, 1)
                now = (g["hostWidth"], g["hostHeight"], g["width"], g["height"], s["cols"], s["rows"])
                steady = last.get("now") == now
                last["now"] = now
                return (g, s) if steady and g["hostWidth"] - g["width"] < g["cellWidth"] + 20 else None
            geometry, after = self.app.wait_for(settled, message="the grid to fill its element")
            self.assertLessEqual(geometry["width"], geometry["hostWidth"] + 0.5)
            self.assertLess(geometry["hostWidth"] - geometry["width"], geometry["cellWidth"] + 20)
            self.assertLessEqual(geometry["height"], geometry["hostHeight"] + 0.5)
            self.assertLess(geometry["hostHeight"] - geometry["height"], geometry["cellHeight"] + 1)
            mark = marker()
            run(self.app, session, f"echo {mark} $(stty size)")
            found = wait_output(self.app, session, rf"^{mark} (\d+) (\d+)$")
            self.assertEqual((int(found.group(1)), int(found.group(2))),
                             (after["rows"], after["cols"]))
        finally:
            self.app.set_window_rect(width=1320, height=840)
        wait_prompt(self.app, session)

    def test_copy_a_selected_word_and_paste_the_clipboard(self):
        session = self.shell()
        word = marker() + "copyme"
        run(self.app, session, f"clear; echo {word}")
        snap = self.app.wait_for(lambda: (lambda s: s if word in s["lines"] else None)(
            snapshot(self.app, session, 50)), message="the word on the screen")
        row = snap["first"] + snap["lines"].index(word) - snap["viewportY"]
        set_clipboard("nothing yet")
        double_click_cell(self.app, session, 2, row)
        self.app.wait_for(lambda: self.app.script(
            "return document.activeElement && document.activeElement.classList"
            ".contains('xterm-helper-textarea');"), message="the terminal focused")
        chord(self.app, session, CONTROL, SHIFT, "c")
        self.app.wait_for(lambda: get_clipboard() == word,
                          message=f"the clipboard to hold the word (holds {get_clipboard()!r})")

        # Both paste keys type the clipboard's text as input.
        for keys in ([CONTROL, SHIFT, "v"], [SHIFT, INSERT]):
            with self.subTest(keys=keys):
                mark = marker()
                set_clipboard(f"echo pasted-{mark}")
                chord(self.app, session, *keys)
                wait_output(self.app, session, rf"\$ echo pasted-{mark}$")
                type_text(self.app, session, "\ue007")
                wait_output(self.app, session, rf"^pasted-{mark}$")
                wait_prompt(self.app, session)

    def test_ctrl_c_without_a_selection_interrupts_the_remote_program(self):
        session = self.shell()
        mark = marker()
        # The started line shows the shell has begun the list (its echo of the command line
        # has more around the mark).
        run(self.app, session, f"echo started-{mark}; sleep 60; echo not-{mark}")
        wait_output(self.app, session, rf"^started-{mark}$")
        chord(self.app, session, CONTROL, "c")
        wait_output(self.app, session, r"\^C\n.*[$#] ?$")
        run(self.app, session, f"echo {mark}")
        wait_output(self.app, session, rf"^{mark}$")
        self.assertNotRegex(screen_text(self.app, session), rf"(?m)^not-{mark}$")

    def test_exit_prints_a_grey_line_and_reconnect_opens_a_new_session(self):
        session = self.shell()
        run(self.app, session, "exit 2")
        wait_status(self.app, session, "disconnected")
        wait_element(self.app, view(session) + ' [data-testid="terminal-end-bar"]')
        found = wait_output(self.app, session, r"^\[Vaxel SSH\] .*· 退出码 2$")

        def brightest():
            # The line's row is found again each time: the end bar's arrival refits the
            # terminal, which can scroll the line up a row after it was first found. The buffer
            # also holds the line before the next frame has painted it.
            snap = snapshot(self.app, session, 50)
            row = snap["first"] + snap["lines"].index(found.group(0)) - snap["viewportY"]
            # The line is drawn in grey (xterm colour 244, #808080) on the canvas. Only the
            # cells of "Vaxel SSH]" are looked at: the numbers further on are highlighted, and
            # the cursor waits at the start of the next line.
            geometry = screen_geometry(self.app, session)
            ratio = geometry["ratio"]
            top = int((geometry["top"] + row * geometry["cellHeight"]) * ratio) + 2
            bottom = int((geometry["top"] + (row + 1) * geometry["cellHeight"]) * ratio) - 2
            left = int((geometry["left"] + geometry["cellWidth"]) * ratio)
            right = int((geometry["left"] + 11 * geometry["cellWidth"]) * ratio)
            png = read_png(self.app.screenshot("terminal-exit-line"))
            return max((pixel(png, x, y) for y in range(top, bottom)
                        for x in range(left, right)), key=sum)
        self.app.wait_for(lambda: all(abs(c - 0x80) <= 16 for c in brightest()),
                          message=f"the exit line painted grey (is {hex_colour(brightest())})")

        # Input after the end goes nowhere; reconnecting replaces the view by a new session.
        type_text(self.app, session, "echo gone\ue007")
        self.app.click(self.app.find(view(session) + ' [data-testid="terminal-reconnect"]'))
        self.app.wait_for(lambda: not exists(self.app, view(session)),
                          message="the old view to go")
        new = self.app.wait_for(lambda: self.app.script(
            "const v = document.querySelector('[data-testid=session-group]:not([hidden])"
            " [data-testid=terminal-view]'); return v ? v.dataset.sessionId : null;"),
            message="the new view")
        self.assertNotEqual(new, session)
        settle_session(self.app, new)
        mark = marker()
        run(self.app, new, f"echo {mark}")
        wait_output(self.app, new, rf"^{mark}$")

    def test_a_link_written_by_the_server_opens_nothing(self):
        session = self.shell()
        mark = marker()
        self.app.script(
            "window.__linkTries = []; window.__saved = [window.confirm, window.open];"
            "window.confirm = m => { window.__linkTries.push('confirm ' + m);"
            "  return Promise.resolve(false); };"
            "window.open = u => { window.__linkTries.push('open ' + u); return null; };"
            "return null;")
        try:
            run(self.app, session, "clear; printf '\\033]8;;http://127.0.0.1:9/%s\\033\\\\"
                "%s-link\\033]8;;\\033\\\\\\n' " + mark + " " + mark)
            line = f"{mark}-link"
            self.app.wait_for(lambda: line in snapshot(self.app, session, 50)["lines"],
                              message="the link line")
            screen = self.app.find(view(session) + " .xterm-screen")

            def move_to(column):
                # Measured at every move: the layout may still settle (the sidebar folding, the
                # grid fitted again) while a loaded machine runs the first test.
                snap = snapshot(self.app, session, 50)
                row = snap["first"] + snap["lines"].index(line) - snap["viewportY"]
                x, y = cell_centre(screen_geometry(self.app, session), column, row)
                return {"type": "pointerMove", "duration": 0, "origin": ref(screen), "x": x, "y": y}

            columns = itertools.cycle((3, 4))

            def hovering():
                # The emulator looks for a link only when the pointer enters another cell, so a
                # busy machine may need the pointer moved between two cells of the link.
                self.app.perform_actions([{"type": "pointer", "id": "mouse",
                                           "parameters": {"pointerType": "mouse"},
                                           "actions": [move_to(next(columns))]}])
                return self.app.script(
                    "return document.querySelector(arguments[0] + ' .xterm-screen')"
                    ".classList.contains('xterm-cursor-pointer');", view(session))

            # The emulator has found the link under the pointer before it is clicked.
            self.app.wait_for(hovering, message="the pointer over the link")
            move = move_to(3)
            click = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
            self.app.perform_actions([{"type": "pointer", "id": "mouse",
                                       "parameters": {"pointerType": "mouse"},
                                       "actions": [move] + click}])
            tries = self.app.script_async(
                "await new Promise(r => requestAnimationFrame(() => r()));"
                "return window.__linkTries;")
            self.assertEqual(tries, [])
        finally:
            self.app.script("[window.confirm, window.open] = window.__saved; return null;")

    def test_an_error_line_is_highlighted(self):
        session = self.shell()
        # Alone, and at the end of a burst of many screens (colouring waits while lines pour in).
        for before in ("clear", "clear; seq 1 20000"):
            with self.subTest(before=before):
                self.check_error_line_highlighted(session, before)

    def check_error_line_highlighted(self, session, before):
        mark = marker()
        run(self.app, session, f"{before}; echo 'build {mark} error: disk full'")
        line = f"build {mark} error: disk full"
        snap = self.app.wait_for(lambda: (lambda s: s if line in s["lines"] else None)(
            snapshot(self.app, session, 50)), message="the error line")
        row = snap["first"] + snap["lines"].index(line) - snap["viewportY"]
        col = line.index("error")
        geometry = screen_geometry(self.app, session)

        def decoration_on_error():
            boxes = self.app.script(
                "const s = document.querySelector(arguments[0] + ' .xterm-screen')"
                ".getBoundingClientRect();"
                "return [...document.querySelectorAll(arguments[0] + ' .xterm-decoration')]"
                ".map(d => { const r = d.getBoundingClientRect();"
                " return {x: r.left - s.left, y: r.top - s.top, w: r.width}; });",
                view(session))
            return any(round(b["x"] / geometry["cellWidth"]) == col
                       and round(b["y"] / geometry["cellHeight"]) == row
                       and round(b["w"] / geometry["cellWidth"]) == len("error")
                       for b in boxes)
        self.app.wait_for(decoration_on_error, message="a decoration over the word error")
        self.app.screenshot("terminal-highlight")

    def test_a_palette_change_applies_to_open_terminals_at_once(self):
        session = self.shell()
        run(self.app, session, "clear")
        wait_prompt(self.app, session)
        self.assertEqual(snapshot(self.app, session, 1)["background"], "#0a0e15")
        open_theme_menu(self.app)
        self.app.click(self.app.find(testid("theme-quick-menu") + ' button[title="Dracula"]'))
        try:
            self.app.wait_for(lambda: snapshot(self.app, session, 1)["background"] == "#282a36",
                              message="the Dracula background in the emulator")
            # A press outside closes the menu, which covers part of the terminal.
            self.app.click(self.app.find(view(session) + " .xterm-screen"))
            wait_gone(self.app, testid("theme-quick-menu"))
            geometry = screen_geometry(self.app, session)
            x = int((geometry["left"] + geometry["width"] * 0.75) * geometry["ratio"])
            y = int((geometry["top"] + geometry["height"] * 0.75) * geometry["ratio"])

            def painted():
                return hex_colour(pixel(read_png(self.app.screenshot("terminal-palette")), x, y))
            self.app.wait_for(lambda: painted() == "#282a36",
                              message=f"the canvas painted in Dracula (is {painted()})")
        finally:
            if not exists(self.app, testid("theme-quick-menu")):
                open_theme_menu(self.app)
            # The first tile follows the application theme again.
            self.app.click(self.app.find(testid("theme-quick-menu") + " .palette-tile"))
        self.app.wait_for(lambda: snapshot(self.app, session, 1)["background"] == "#0a0e15",
                          message="the palette back to following the theme")

    def test_a_flood_of_output_leaves_the_window_responsive_and_ctrl_c_stops_it(self):
        session = self.shell()
        mark = marker()
        run(self.app, session, f"yes | head -c 300000000; echo end-{mark}")
        wait_output(self.app, session, r"^y\ny\ny$", timeout=60)
        # While the output pours in, the page still runs scripts and animation frames.
        timings = []
        for _ in range(5):
            start = time.monotonic()
            self.app.script_async(
                "await new Promise(r => requestAnimationFrame(() => r()));", timeout=30)
            timings.append(time.monotonic() - start)
        print(f"flood: page round trips {', '.join(f'{t * 1000:.0f} ms' for t in timings)}",
              file=sys.stderr)
        self.assertEqual(status(self.app, session), "connected")
        chord(self.app, session, CONTROL, "c")
        wait_prompt(self.app, session, timeout=180)
        self.assertNotRegex(screen_text(self.app, session, 400), rf"(?m)^end-{mark}$")
        after = marker()
        run(self.app, session, f"echo {after}")
        wait_output(self.app, session, rf"^{after}$")
        self.app.screenshot("terminal-after-flood")


if __name__ == "__main__":
    unittest.main(verbosity=2)

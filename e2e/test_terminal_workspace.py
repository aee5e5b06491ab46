"""The terminal workspace as a new user meets it: full-screen programs and mode queries, the
shell integration's source line, the tab strip and every control at the smallest window, the
folded sidebar, focus after dialogs, and the terminal's palette frame."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from base import AppTestCase  # noqa: E402
from desktop import main_window  # noqa: E402
from connection_flows import ESCAPE, exists, ref, testid, wait_element, wait_gone  # noqa: E402
from terminal_flows import (  # noqa: E402
    open_theme_menu,
    ENTER, OUTPUT_TIMEOUT, SshdTestCase, connect_from_sidebar, hex_colour, marker, pixel,
    read_png, run, screen_text, settle_session, snapshot, type_text, view, wait_output)

# Counts the page's uncaught errors, so a test can tell that a program broke the emulator.
WATCH_ERRORS = """
if (!window.__e2eErrors) {
  window.__e2eErrors = [];
  window.addEventListener('error', e => window.__e2eErrors.push(String(e.message)));
  window.addEventListener('unhandledrejection', e => window.__e2eErrors.push(String(e.reason)));
}
return window.__e2eErrors;
"""

SAVE = """
const [name, port, username, password] = arguments;
const saved = await window.__VAXEL__.invoke('save_connection', {input: {
  name, host: '127.0.0.1', port: Number(port), username, authType: 'password', password}});
return saved.id;
"""


def reload_page(app):
    app.script("window.__before = true; location.reload(); return null;")
    app.wait_for(lambda: app.script(
        "return !window.__before && document.readyState === 'complete' &&"
        " !!document.querySelector('[data-testid=app-shell]');"),
        message="the page to load again")


class NoPageErrors:
    """Fails a test when the page threw an uncaught error or left a rejection unhandled."""

    def setUp(self):
        self.assertEqual(self.app.script(WATCH_ERRORS), [])

    def tearDown(self):
        self.assertEqual(self.app.script(WATCH_ERRORS), [], "the page logged errors")


class TerminalWorkspace(NoPageErrors, SshdTestCase):
    profile_name = "workspace"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.connections = {}
        users = [("bash", cls.env["USER"]), ("dash", cls.env.get("DASH_USER")),
                 ("zsh", cls.env.get("ZSH_USER")), ("fish", cls.env.get("FISH_USER"))]
        for shell, user in users:
            if user:
                cls.connections[shell] = cls.app.script_async(
                    SAVE, f"shell-{shell}", cls.env["PORT"], user, cls.env["PASSWORD"])
        reload_page(cls.app)

    def shell(self, kind="bash"):
        """A new session of the shell's connection, connected and answering commands."""
        session = connect_from_sidebar(self.app, self.connections[kind])
        settle_session(self.app, session) if kind == "bash" else self.wait_connected(session)
        return session

    def wait_connected(self, session):
        self.app.wait_for(lambda: self.app.script(
            "const v = document.querySelector(arguments[0]); return v && v.dataset.status;",
            view(session)) == "connected", timeout=60, message="the session to connect")

    def buffer(self, session):
        return snapshot(self.app, session, 1)["buffer"]

    def test_vim_opened_and_quit_leaves_the_terminal_working(self):
        session = self.shell()
        # Debian's default vimrc, which queries the terminal's modes.
        run(self.app, session, "vim /etc/hostname")
        self.app.wait_for(lambda: self.buffer(session) == "alternate" and
                          re.search(r"^~\s*$", screen_text(self.app, session, 60), re.M),
                          timeout=OUTPUT_TIMEOUT, message="vim's screen")
        type_text(self.app, session, ESCAPE + ":q!" + ENTER)
        self.app.wait_for(lambda: self.buffer(session) == "normal", message="vim to quit")
        mark = marker()
        run(self.app, session, f"echo {mark}-$((6*7))")
        wait_output(self.app, session, rf"^{mark}-42$")

    def test_a_mode_query_gets_its_reply(self):
        session = self.shell()
        run(self.app, session, "stty -echo; printf '\\033[?25$p'; IFS= read -r -s -d y -t 5 r;"
            " stty echo; echo \"DECRQM:${r#?}:END\"")
        wait_output(self.app, session, r"^DECRQM:\[\?25;1\$:END$")

    def test_no_trace_of_the_source_line_stays_on_screen(self):
        for kind in ("bash", "dash", "zsh", "fish"):
            if kind not in self.connections:
                continue
            with self.subTest(shell=kind):
                session = self.shell(kind)
                mark = marker()
                run(self.app, session, f"echo {mark}-$((6*7))" if kind != "fish"
                    else f"echo {mark}-(math '6*7')")
                wait_output(self.app, session, rf"^{mark}-42$")
                self.assertNotIn("vaxel_ssh_rc", screen_text(self.app, session, 500))

    def test_typed_sidebar_texts_survive_the_fold_and_home_reaches_quick_connect(self):
        self.close_all_tabs()
        expand = testid("sidebar-expand")
        if exists(self.app, expand):
            self.app.click(self.app.find(expand))
        wait_element(self.app, "#quick-connect-input")
        self.app.send_keys(self.app.find("#quick-connect-input"), "ssh ann@example.org -p 2")
        self.app.send_keys(self.app.find(testid("sidebar-search")), "shell-")
        # The first session folds the sidebar to its rail by itself.
        card = testid("sidebar-card", connection_id=self.connections["bash"])
        self.app.click(wait_element(self.app, card + " .sidebar-card-main"))
        wait_element(self.app, expand, message="the sidebar folded to its rail")
        self.app.click(self.app.find(expand))
        wait_element(self.app, "#quick-connect-input")
        self.assertEqual(self.value("#quick-connect-input"), "ssh ann@example.org -p 2")
        self.assertEqual(self.value(testid("sidebar-search")), "shell-")
        # Folded again, the home page's button opens the sidebar and focuses the field.
        self.app.click(self.app.find(testid("sidebar-collapse")))
        wait_element(self.app, expand)
        self.app.click(self.app.find(testid("sidebar") + " .rail-face"))
        self.app.click(wait_element(self.app, testid("home-quick-connect")))
        self.app.wait_for(lambda: self.app.script(
            "return document.activeElement && document.activeElement.id;") ==
            "quick-connect-input", message="the focus in the quick-connect field")
        self.app.send_keys(self.app.find("#quick-connect-input"), ESCAPE)
        self.app.click(self.app.find(testid("sidebar") + ' button[title="清空搜索"]'))
        self.app.wait_for(lambda: self.value(testid("sidebar-search")) == "" and
                          self.value("#quick-connect-input") == "", message="both fields cleared")

    def test_focus_returns_to_the_terminal_after_a_dialog_and_the_frame_takes_the_palette(self):
        session = self.shell()
        self.app.click(self.app.find(view(session) + " .xterm-screen"))
        self.wait_terminal_focused(session)
        # The palette dialog, opened from the theme menu and closed with Escape.
        open_theme_menu(self.app)
        self.app.click(self.app.find(testid("theme-quick-menu") + " .theme-quick-footer button"))
        wait_element(self.app, testid("terminal-palette-modal"))
        self.press(ESCAPE)
        wait_gone(self.app, testid("terminal-palette-modal"))
        self.wait_terminal_focused(session)
        mark = marker()
        self.press(*f"echo {mark}-$((6*7))", ENTER)
        wait_output(self.app, session, rf"^{mark}-42$")
        # The connection editor, opened from the tab bar and cancelled.
        self.app.click(self.app.find(testid("tab-bar-new")))
        wait_element(self.app, testid("connection-editor"))
        self.press(ESCAPE)
        wait_gone(self.app, testid("connection-editor"))
        self.wait_terminal_focused(session)
        # A non-default palette paints the margin around the grid too.
        open_theme_menu(self.app)
        self.app.click(self.app.find(testid("theme-quick-menu") + ' button[title="Dracula"]'))
        try:
            self.app.click(self.app.find(view(session) + " .xterm-screen"))
            wait_gone(self.app, testid("theme-quick-menu"))
            margin = self.app.script(
                "const s = document.querySelector(arguments[0] + ' .terminal-stage')"
                ".getBoundingClientRect(); const h = document.querySelector(arguments[0] +"
                " ' .terminal-host').getBoundingClientRect();"
                "return {x: (s.left + h.left) / 2, y: (h.top + h.bottom) / 2,"
                " ratio: window.devicePixelRatio};", view(session))
            x, y = int(margin["x"] * margin["ratio"]), int(margin["y"] * margin["ratio"])

            def painted():
                return hex_colour(pixel(read_png(self.app.screenshot("terminal-dracula")), x, y))
            self.app.wait_for(lambda: painted() == "#282a36",
                              message=f"the margin painted in Dracula (is {painted()})")
        finally:
            if not exists(self.app, testid("theme-quick-menu")):
                open_theme_menu(self.app)
            self.app.click(self.app.find(testid("theme-quick-menu") + " .palette-tile"))
            self.app.click(self.app.find(view(session) + " .xterm-screen"))
            wait_gone(self.app, testid("theme-quick-menu"))

    def test_every_control_is_reachable_at_the_smallest_window(self):
        session = self.shell()
        self.app.set_window_rect(width=1024, height=640)
        try:
            self.app.wait_for(lambda: self.app.script("return window.innerWidth;") == 1024,
                              message="the smallest window")
            if exists(self.app, testid("sidebar-expand")):
                self.app.click(self.app.find(testid("sidebar-expand")))
            wait_element(self.app, "#quick-connect-input")
            wait_element(self.app, testid("file-panel"))
            for toggle, panel, controls in [
                    ("tab-bar-ai", testid("ai-panel"), [testid("ai-panel-close"), testid("ai-send"),
                                                         testid("ai-input")]),
                    ("tab-bar-status", testid("server-status-panel"),
                     ['[aria-label="立即刷新服务器状态"]', '[aria-label="关闭服务器状态"]'])]:
                with self.subTest(panel=panel):
                    self.app.click(self.app.find(testid(toggle)))
                    wait_element(self.app, panel)
                    controls += [panel, testid("file-panel"), testid("file-refresh"),
                                 testid("file-panel") + ' [aria-label="收起远程文件面板"]',
                                 testid(toggle), testid("tab-bar-theme")]
                    self.app.wait_for(lambda: self.unreachable(controls) == [],
                                      message=f"every control in reach (out of reach:"
                                      f" {self.unreachable(controls)})")
                    self.app.screenshot(f"smallest-window-{toggle}")
                    # The terminal keeps a usable width beside the panels (it fits itself to
                    # its box a frame after the box changed).
                    self.app.wait_for(lambda: snapshot(self.app, session, 1)["cols"] >= 16,
                                      message="a terminal of 16 columns at least (it has"
                                      f" {snapshot(self.app, session, 1)['cols']})")
                    self.app.click(self.app.find(testid(toggle)))
                    wait_gone(self.app, panel)
        finally:
            self.app.set_window_rect(width=1320, height=840)

    def unreachable(self, controls):
        """The controls not wholly inside the window, or whose centre is under something else."""
        return self.app.script(
            "return arguments[0].filter(css => { const e = document.querySelector(css);"
            " if (!e) return true; const r = e.getBoundingClientRect();"
            " if (r.width === 0 || r.left < 0 || r.top < 0 || r.right > innerWidth + 0.5 ||"
            "     r.bottom > innerHeight + 0.5) return true;"
            " const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);"
            " return !hit || !(e === hit || e.contains(hit)); });", controls)

    def test_a_new_highlight_rule_is_scrolled_into_view(self):
        open_theme_menu(self.app)
        self.app.click(self.app.find(testid("theme-quick-menu") + " .theme-quick-footer button"))
        modal = testid("terminal-palette-modal")
        wait_element(self.app, modal)
        self.app.click(self.app.find(modal + " .palette-tabs button:last-child"))
        add = wait_element(self.app, testid("highlight-add-rule"))
        try:
            for _ in range(12):
                self.app.click(add)
                self.assertTrue(self.app.script(
                    "const item = document.querySelector('[data-testid=highlight-rule-item]"
                    "[aria-selected=true]'); const list = item.closest('ul');"
                    "const a = item.getBoundingClientRect(), b = list.getBoundingClientRect();"
                    "return item === list.lastElementChild && a.top >= b.top - 0.5 &&"
                    " a.bottom <= b.bottom + 0.5;"), "the new rule is out of sight")
        finally:
            self.app.click(self.app.find(modal + " .highlight-reset"))
            self.press(ESCAPE)
            wait_gone(self.app, modal)

    def test_the_web_views_base64_decoder_is_strict(self):
        # The page trusts this decoder to refuse malformed output; the unit tests' runtime
        # has no such decoder, so its behaviour is checked here, in the web view itself.
        decode = ("try { return Array.from(Uint8Array.fromBase64(arguments[0],"
                  " {lastChunkHandling: 'strict'})); } catch (e) { return e.name; }")
        for text, expected in [("5Lg=", [0xe4, 0xb8]), ("", []), ("not base64!", "SyntaxError"),
                               ("abc", "SyntaxError"), ("a===", "SyntaxError"),
                               ("ab=c", "SyntaxError"), ("5Lh=", "SyntaxError"),
                               ("5L-_", "SyntaxError")]:
            with self.subTest(text=text):
                self.assertEqual(self.app.script(decode, text), expected)

    def test_output_keeps_flowing_in_an_iconified_window(self):
        session = self.shell()
        # Xvfb has no window manager to iconify with; an unmapped window is hidden the same way.
        window = main_window(self.app)
        subprocess.run(["xdotool", "windowunmap", window], check=True)
        try:
            self.app.wait_for(lambda: self.app.script("return document.visibilityState;") ==
                              "hidden", message="the page hidden")
            mark = marker()
            # Typed through the bridge: a hidden window takes no key events.
            self.app.script("window.__VAXEL__.invoke('ssh_write', {sessionId: arguments[0],"
                            " data: arguments[1]}); return null;", session,
                            f"seq 1 1500000; echo {mark}-$((6*7))\r")
            wait_output(self.app, session, rf"^1499999\n1500000\n{mark}-42$", timeout=120)
            self.assertEqual(self.app.script("return document.visibilityState;"), "hidden")
        finally:
            subprocess.run(["xdotool", "windowmap", window], check=True)
            self.app.wait_for(lambda: self.app.script("return document.visibilityState;") ==
                              "visible", message="the page shown again")

    def value(self, css):
        return self.app.script("return document.querySelector(arguments[0]).value;", css)

    def close_all_tabs(self):
        while exists(self.app, testid("tab-close")):
            count = len(self.app.find_all(testid("tab-close")))
            self.app.click(self.app.find(testid("tab-close")))
            self.app.wait_for(lambda: len(self.app.find_all(testid("tab-close"))) < count,
                              message="the tab to close")

    def wait_terminal_focused(self, session):
        self.app.wait_for(lambda: self.app.script(
            "const a = document.activeElement; return !!a &&"
            " a.classList.contains('xterm-helper-textarea') &&"
            " !!a.closest(arguments[0]);", view(session)), message="the focus in the terminal")

    def press(self, *keys):
        """Key presses sent to whatever has the focus."""
        actions = []
        for key in keys:
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        self.app.perform_actions([{"type": "key", "id": "keyboard", "actions": actions}])


SAVE_FOLDER = """
const saved = await window.__VAXEL__.invoke('save_folder', {input: {name: arguments[0]}});
return saved.id;
"""

# Whether the active tab, and every tab's select and close buttons once it is active, lie wholly
# inside the strip and are what a press at their centre hits.
TAB_REACH = """
const strip = document.querySelector('.tab-list').getBoundingClientRect();
const tab = document.querySelector('[role=tab][aria-selected=true]');
if (!tab) return 'no active tab';
const inside = r => r.left >= strip.left - 0.5 && r.right <= strip.right + 0.5 && r.width > 0;
if (!inside(tab.getBoundingClientRect())) return 'the active tab is cut off';
for (const part of ['.tab-select', '.tab-close']) {
  const r = tab.querySelector(part).getBoundingClientRect();
  const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  if (!inside(r) || !hit || !tab.querySelector(part).contains(hit)) return part + ' out of reach';
}
return 'ok';
"""


class TabStrip(NoPageErrors, AppTestCase):
    """Eight tabs in the smallest window: the sidebar stays expanded with folder tabs."""
    profile_name = "tab-strip"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folders = [cls.app.script_async(SAVE_FOLDER, f"文件夹 {n} · 较长的名称")
                       for n in range(1, 8)]
        reload_page(cls.app)

    def test_eight_tabs_at_the_minimum_size_are_each_reachable(self):
        self.app.set_window_rect(width=1024, height=640)
        self.app.wait_for(lambda: self.app.script("return window.innerWidth;") <= 1024,
                          message="the window at its minimum width")
        self.assertEqual(self.app.script("return window.innerWidth;"), 1024)
        for folder in self.folders:
            self.open_folder(folder)
            self.assertEqual(self.app.script(TAB_REACH), "ok")
        tabs = self.app.script("return [...document.querySelectorAll('[role=tab]')]"
                               ".map(t => t.dataset.tabId);")
        self.assertEqual(len(tabs), 8)
        # Each one chosen again (the first tabs have scrolled out of sight meanwhile).
        for folder in self.folders:
            self.open_folder(folder)
            self.assertEqual(self.app.script(TAB_REACH), "ok")
        # The vertical wheel scrolls the strip sideways, and back (in one script: the strip
        # reveals its active tab again when its size changes).
        moved, back = self.app.script(
            "const l = document.querySelector('.tab-list');"
            "const wheel = (deltaY) => { const before = l.scrollLeft;"
            " l.dispatchEvent(new WheelEvent('wheel', {deltaY, bubbles: true, cancelable: true}));"
            " return l.scrollLeft - before; };"
            "const moved = wheel(-120); return [moved, wheel(-moved)];")
        self.assertLess(moved, 0)
        self.assertAlmostEqual(back, -moved, delta=1)
        # Closing from the active tab's own button, until none is left.
        for _ in range(8):
            self.assertEqual(self.app.script(TAB_REACH), "ok")
            count = len(self.app.find_all("[role=tab]"))
            self.app.click(self.app.find("[role=tab][aria-selected=true] .tab-close"))
            self.app.wait_for(lambda: len(self.app.find_all("[role=tab]")) == count - 1,
                              message="the tab to close")
            if count == 1:
                break
            if not exists(self.app, "[role=tab][aria-selected=true]"):
                self.app.click(self.app.find("[role=tab] .tab-select"))
        self.assertEqual(self.app.find_all("[role=tab]"), [])

    def open_folder(self, folder):
        """Opens the folder's tab from its sidebar row (the row's click also folds it)."""
        name = testid("sidebar-folder", folder_id=folder) + ' [data-testid="sidebar-folder-name"]'
        row = wait_element(self.app, name)
        self.app.script("arguments[0].scrollIntoView({block: 'center'});", ref(row))
        self.app.click(row)
        wait_element(self.app, testid("folder-view", folder_id=folder))


if __name__ == "__main__":
    unittest.main(verbosity=2)

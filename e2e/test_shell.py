"""The window shell: the window, the embedded page, the bridge's refusals, local storage."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from base import AppTestCase  # noqa: E402
from desktop import answer_message_box, app_pid  # noqa: E402
from webdriver import App  # noqa: E402


class WindowShell(AppTestCase):
    profile_name = "shell"
    # The accessibility bridge on: the message box wait reads its state through it.
    app_env = {"NO_AT_BRIDGE": "0"}

    def test_window_title_and_size(self):
        self.assertEqual(self.app.title(), "Vaxel SSH")
        rect = self.app.window_rect()
        self.assertEqual((rect["width"], rect["height"]), (1320, 840))

    def test_window_cannot_shrink_below_minimum(self):
        self.app.set_window_rect(width=600, height=400)
        rect = self.app.window_rect()
        self.assertGreaterEqual(rect["width"], 1024)
        self.assertGreaterEqual(rect["height"], 640)
        self.app.set_window_rect(width=1320, height=840)

    def test_page_comes_from_the_embedded_files(self):
        page = self.app.script(
            "return {lang: document.documentElement.lang, title: document.title,"
            " roots: document.querySelectorAll('#root').length, href: location.href,"
            " theme: document.documentElement.getAttribute('data-theme'),"
            " color: document.querySelector('meta[name=theme-color]').content}"
        )
        self.assertEqual(page["lang"], "zh-CN")
        self.assertEqual(page["title"], "Vaxel SSH")
        self.assertEqual(page["roots"], 1)
        self.assertTrue(page["href"].startswith("vaxel://localhost/"), page["href"])
        self.assertEqual(page["theme"], "dark")
        self.assertEqual(page["color"], "#0a0d13")

    def test_served_files_have_types_and_unknown_paths_are_not_found(self):
        result = self.app.script_async(
            "const page = await fetch('/index.html');"
            "const missing = await fetch('/no/such/file.js');"
            "const script = document.querySelector('script[type=module]').src;"
            "const js = await fetch(script);"
            "return {page: page.status, pageType: page.headers.get('content-type'),"
            " missing: missing.status, js: js.status, jsType: js.headers.get('content-type')};"
        )
        self.assertEqual(result["page"], 200)
        self.assertIn("text/html", result["pageType"])
        self.assertEqual(result["missing"], 404)
        self.assertEqual(result["js"], 200)
        self.assertIn("javascript", result["jsType"])

    def test_calls_without_the_right_key_are_refused(self):
        cases = {
            "no key": {"cmd": "list_connections", "args": {}},
            "wrong key": {"key": "x" * 20, "cmd": "list_connections", "args": {}},
            "not json": None,
        }
        for name, message in cases.items():
            with self.subTest(name):
                text = "not json at all" if message is None else json.dumps(message)
                reply = self.app.script_async(
                    "return await window.webkit.messageHandlers.vaxel.postMessage(arguments[0]);",
                    text,
                )
                answer = json.loads(reply)
                self.assertFalse(answer["ok"])
                self.assertIn("refused", answer["error"])

    def test_unknown_command_is_rejected_with_a_text(self):
        error = self.app.script_async(
            "try { await window.__VAXEL__.invoke('no_such_command', {}); return null; }"
            " catch (e) { return typeof e === 'string' ? e : 'not a string: ' + e; }"
        )
        self.assertEqual(error, "command no_such_command not found")

    def test_shell_functions_outside_the_access_list_are_refused(self):
        error = self.app.script_async(
            "try { await window.__VAXEL__.invoke('plugin:window|set_icon', {}); return null; }"
            " catch (e) { return e; }"
        )
        self.assertIn("not allowed", error)
        self.assertIsNone(self.app.script_async(
            "return await window.__VAXEL__.invoke('plugin:window|set_theme', {theme: 'dark'});"))

    def test_navigation_away_and_new_windows_are_refused(self):
        self.app.script("window.location.href = 'http://127.0.0.1:9/elsewhere'; return null;")
        opened = self.app.script("return window.open('http://127.0.0.1:9/popup') === null;")
        self.assertTrue(opened)
        href = self.app.script_async("await new Promise(r => setTimeout(r, 700)); return location.href;")
        self.assertTrue(href.startswith("vaxel://localhost/"), href)
        self.assertTrue(self.app.script("return typeof window.__VAXEL__.invoke === 'function';"))

    def test_confirm_returns_a_promise(self):
        kind = self.app.script(
            "const p = window.confirm('继续吗？'); window.__confirmAnswer = p;"
            " return p instanceof Promise;"
        )
        self.assertTrue(kind)
        # Answer the message box with the keyboard once it has the focus: OK resolves to true.
        answer_message_box(app_pid(self.app), "继续吗？", "Return")
        answer = self.app.script_async("return await window.__confirmAnswer;", timeout=15)
        self.assertIs(answer, True)


class LocalStorage(unittest.TestCase):
    def test_local_storage_survives_a_restart(self):
        from webdriver import Profile

        profile = Profile("storage")
        try:
            app = App(profile)
            try:
                app.script("localStorage.setItem('e2e.probe', '持久 value'); return null;")
            finally:
                app.close()
            app = App(profile)
            try:
                stored = app.script("return localStorage.getItem('e2e.probe');")
            finally:
                app.close()
            self.assertEqual(stored, "持久 value")
        finally:
            profile.cleanup()


if __name__ == "__main__":
    unittest.main(verbosity=2)

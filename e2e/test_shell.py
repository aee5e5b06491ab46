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

    def test_the_message_handler_is_out_of_reach_of_page_scripts_and_subframes(self):
        reach = self.app.script_async(
            "const handler = w => !!(w.webkit && w.webkit.messageHandlers"
            "   && w.webkit.messageHandlers.vaxel);"
            "const blank = document.createElement('iframe'); document.body.appendChild(blank);"
            "const page = document.createElement('iframe'); page.src = '/index.html';"
            "await new Promise(r => { page.onload = r; document.body.appendChild(page); });"
            "const out = {top: handler(window), blank: handler(blank.contentWindow),"
            "  page: handler(page.contentWindow), pageApi: !!page.contentWindow.__VAXEL__};"
            "blank.remove(); page.remove(); return out;"
        )
        self.assertEqual(reach, {"top": False, "blank": False, "page": False, "pageApi": False})

    def test_a_page_script_that_replaces_built_ins_sees_no_call(self):
        seen = self.app.script_async(
            "const seen = [];"
            "const stringify = JSON.stringify, then = Promise.prototype.then;"
            "JSON.stringify = function (v) { seen.push('stringify ' + stringify(v));"
            "  return stringify.apply(this, arguments); };"
            "Promise.prototype.then = function (a, b) { seen.push('then'); return then.call(this, a, b); };"
            "Object.defineProperty(Object.prototype, 'toJSON', {configurable: true,"
            "  value: function () { seen.push('toJSON ' + Object.keys(this)); return this; }});"
            "try { await window.__VAXEL__.invoke('list_connections', {}); }"
            "finally { JSON.stringify = stringify; Promise.prototype.then = then;"
            "  delete Object.prototype.toJSON; }"
            "return seen.filter(s => /key|cmd|list_connections/.test(s));"
        )
        self.assertEqual(seen, [])
        # The bridge object cannot be swapped or changed.
        unchanged = self.app.script(
            "const api = window.__VAXEL__; const invoke = api.invoke;"
            "try { window.__VAXEL__ = {}; } catch (e) {}"
            "try { api.invoke = () => null; } catch (e) {}"
            "return window.__VAXEL__ === api && api.invoke === invoke;"
        )
        self.assertTrue(unchanged)

    def test_calls_that_cannot_be_read_are_answered_with_a_text(self):
        deep = "[" * 50000 + "]" * 50000
        cases = {
            "not json": "not json at all",
            "not an object": "[1]",
            "broken after the brace": '{"cmd": "list_connections", ',
            "nested fifty thousand levels": '{"cmd":"save_connection","args":{"input":' + deep + "}}",
        }
        for name, text in cases.items():
            with self.subTest(name):
                reply = self.app.script_async(
                    "return await new Promise(resolve => {"
                    "  const id = 'probe' + Math.random();"
                    "  const done = e => { if (e.detail.startsWith(id + '\\n')) {"
                    "    document.removeEventListener('vaxel-reply', done);"
                    "    resolve(e.detail.slice(id.length + 1)); } };"
                    "  document.addEventListener('vaxel-reply', done);"
                    "  document.dispatchEvent(new CustomEvent('vaxel-call',"
                    "    {detail: id + '\\n' + arguments[0]})); });",
                    text,
                )
                answer = json.loads(reply)
                self.assertFalse(answer["ok"])
                self.assertIn("could not be read", answer["error"])
        # The app is still there, with its sessions, and answers.
        self.assertEqual(self.app.script_async(
            "return await window.__VAXEL__.invoke('list_connections', {});"), [])

    def test_uncaught_page_errors_reach_the_log_one_line_each_and_limited(self):
        found = []

        def logged(count):
            found.extend(self.app.new_page_errors())
            return len(found) >= count

        self.app.script(
            "setTimeout(() => { throw new TypeError('e2e probe\\nsecond line'); });"
            "Promise.reject(new Error('e2e probe rejection'));"
            "return null;"
        )
        self.app.wait_for(lambda: logged(2), message="two page errors in the log")
        self.assertTrue(any("TypeError: e2e probe second line" in line for line in found), found)
        self.assertTrue(any("unhandled rejection: Error: e2e probe rejection" in line
                            for line in found), found)
        # A flood: ten lines in a window of ten seconds (two of them taken above), the rest
        # only counted.
        self.app.script(
            "for (let i = 0; i < 30; i++) setTimeout(() => { throw new Error('e2e flood'); });"
            "return null;"
        )
        self.app.wait_for(lambda: logged(10), message="the flood in the log")
        self.app.settle_page_errors()
        found.extend(self.app.new_page_errors())
        self.assertEqual(len(found), 10, found)

    def test_a_lone_surrogate_names_the_argument(self):
        error = self.app.script_async(
            "try { await window.__VAXEL__.invoke('read_background_image', {path: '/tmp/a\\ud800.png'});"
            "  return null; } catch (e) { return e; }"
        )
        self.assertEqual(error, "invalid args `path` for command `read_background_image`:"
                         " expected valid Unicode text, but it holds half of a UTF-16 surrogate pair")

    def test_page_script_cannot_forge_or_replace_event_delivery(self):
        result = self.app.script_async("""
const seen = [];
const unlisten = await window.__VAXEL__.listen('ssh-exit', e => seen.push(e.payload));
const forged = [{event: 'ssh-exit', payload: {sessionId: 'forged', message: 'forged'}}];
const entry = window.__vaxelDeliver;
entry(forged);
entry('a guessed key', forged);
entry('a guessed key', JSON.stringify(forged));
window.__vaxelDeliver = () => {};
let redefined = true;
try { Object.defineProperty(window, '__vaxelDeliver', {value: () => {}}); } catch (e) { redefined = false; }
let deleted = delete window.__vaxelDeliver;
unlisten();
return {seen, kept: window.__vaxelDeliver === entry, redefined, deleted,
        automation: window.__VAXEL__.automation};""")
        self.assertEqual(result, {"seen": [], "kept": True, "redefined": False, "deleted": False,
                                  "automation": True})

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

    def test_the_web_views_folders_and_files_are_the_users_alone(self):
        from webdriver import Profile

        profile = Profile("modes")
        try:
            app = App(profile)
            try:
                app.script("localStorage.setItem('e2e.probe', 'private'); return null;")
                self.assertEqual(app.script("return localStorage.getItem('e2e.probe');"), "private")
            finally:
                app.close()
            loose = []
            for base in (profile.env["XDG_DATA_HOME"], profile.env["XDG_CACHE_HOME"]):
                root = os.path.join(base, "vod.ezuvodez.avoriru")
                self.assertTrue(os.path.isdir(os.path.join(root, "webview")), root)
                for folder, _, files in os.walk(root):
                    paths = [(folder, 0o700)] + [(os.path.join(folder, f), 0o600) for f in files]
                    for path, wanted in paths:
                        mode = os.lstat(path).st_mode
                        if (os.path.isdir(path) or os.path.isfile(path)) and mode & 0o777 != wanted:
                            loose.append(f"{oct(mode & 0o777)} {path}")
            self.assertEqual(loose, [])
            self.assertTrue(any("localstorage" in f for f, _, _ in
                                os.walk(os.path.join(profile.env["XDG_DATA_HOME"], "vod.ezuvodez.avoriru"))))
        finally:
            profile.cleanup()


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""Files between this machine and the server through the file panel, with the real pointer and
keyboard on a display of the test's own: drops from another program (onto a folder row, onto
the rest of the panel, outside it), upload of two files through the native open dialog and
download through the native save dialog with its overwrite question. The sshd runs on this
machine, so what the server received is read straight from its disk."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from base import AppTestCase  # noqa: E402
from connection_flows import testid, wait_element, wait_toast  # noqa: E402
from desktop import DragSource, PrivateDisplay, app_pid, dialog_probe  # noqa: E402
from terminal_flows import (SshdTestCase, connect_from_sidebar, marker, run,  # noqa: E402
                            save_connection, settle_session, sshd_env, wait_output,
                            wait_prompt)
from test_terminal_files import PANEL, entry, panel_path, wait_entry, wait_path  # noqa: E402
from webdriver import App, Profile, wait_until  # noqa: E402

APP_RECT = {"x": 0, "y": 0, "width": 1200, "height": 900}
SOURCE_AT = (1300, 100)
PAGE_ERRORS = (
    "window.__pageErrors = [];"
    "const original = console.error;"
    "console.error = (...a) => { window.__pageErrors.push(a.map(String).join(' '));"
    " original.apply(console, a); };"
    "window.addEventListener('error', e => window.__pageErrors.push(String(e.message)));")


class FileTransfers(SshdTestCase):
    profile_name = "transfers"

    @classmethod
    def setUpClass(cls):
        cls.env = sshd_env()
        cls.display = PrivateDisplay()
        cls.profile = Profile(cls.profile_name)
        try:
            # The accessibility bridge on: the dialog waits read the dialogs' state through it.
            cls.app = App(cls.profile, extra_env={**cls.display.env(), "NO_AT_BRIDGE": "0"})
        except Exception:
            cls.display.close()
            raise
        cls.pid = app_pid(cls.app)
        cls.app.set_window_rect(**APP_RECT)
        cls.app.script(PAGE_ERRORS)
        cls.connection = save_connection(cls.app, "传输", cls.env)
        cls.session = connect_from_sidebar(cls.app, cls.connection)
        settle_session(cls.app, cls.session)
        wait_element(cls.app, PANEL)
        cls.offset = cls.page_offset()
        # What the page saw of the drags, for the message of a failed one.
        cls.app.script(
            "window.__drags = []; for (const t of ['dragenter', 'dragover', 'dragleave', 'drop'])"
            " document.addEventListener(t, e => window.__drags.length < 50"
            " && window.__drags.push(`${t} ${e.clientX},${e.clientY}`), true);")

    @classmethod
    def tearDownClass(cls):
        AppTestCase.tearDownClass.__func__(cls)
        cls.display.close()

    @classmethod
    def page_offset(cls):
        """Where the page's (0, 0) is on the screen, from a real pointer move."""
        cls.app.script("window.__pointer = null; window.addEventListener('mousemove',"
                       " e => window.__pointer = [e.clientX, e.clientY]);")
        cls.display.xdotool("mousemove", 400, 300)
        x, y = cls.app.wait_for(lambda: cls.app.script("return window.__pointer;"),
                                message="the pointer in the page")
        return 400 - x, 300 - y

    def setUp(self):
        self.mark = marker()
        self.folder = f"/home/{self.env['USER']}/{self.mark}"
        run(self.app, self.session, f"mkdir -p {self.folder}/sub && printf remote > {self.folder}/a.txt")
        run(self.app, self.session, f"cd {self.folder}")
        wait_path(self.app, self.folder)
        wait_entry(self.app, "sub")
        self.local = os.path.join(self.profile.root, self.mark)
        os.makedirs(self.local)
        self.sources = []
        for name, body in (("one.txt", "first\n"), ("two 2.txt", "second\n")):
            path = os.path.join(self.local, name)
            with open(path, "w") as f:
                f.write(body)
            self.sources.append(path)

    def tearDown(self):
        run(self.app, self.session, f"cd ~ && rm -rf ~/{self.mark}")
        wait_prompt(self.app, self.session)
        self.assertEqual(self.app.script("return window.__pageErrors;"), [])

    def remote(self, *parts):
        return os.path.join(self.folder, *parts)

    def read_remote(self, *parts):
        with open(self.remote(*parts)) as f:
            return f.read()

    # --- Drops ---

    def page_point(self, css, dx=0.5, dy=0.5):
        box = self.app.script("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                              "return [r.left, r.top, r.width, r.height];", css)
        return int(box[0] + box[2] * dx), int(box[1] + box[3] * dy)

    def screen_point(self, css, dx=0.5, dy=0.5):
        x, y = self.page_point(css, dx, dy)
        return x + self.offset[0], y + self.offset[1]

    def drag_files(self, point, over):
        """Drags the two files from the other program to the point; `over` is the page's state
        to wait for before the button is let go."""
        source = DragSource(self.display, self.sources, SOURCE_AT)
        pressed = False
        try:
            source.wait_line("ready")
            start = (SOURCE_AT[0] + 40, SOURCE_AT[1] + 30)
            self.display.xdotool("mousemove", *start)
            self.display.xdotool("mousedown", 1)
            pressed = True
            # Past GTK's drag threshold, in steps, so the source sees the motion.
            for step in range(1, 6):
                self.display.xdotool("mousemove", start[0] - 4 * step, start[1] + 2 * step)
            source.wait_line("begin")
            # Into the window and on to the point, a few events on the way for the drag's motion.
            for fraction in (0.25, 0.5, 0.75, 1.0):
                self.display.xdotool("mousemove", int(start[0] + (point[0] - start[0]) * fraction),
                                     int(start[1] + (point[1] - start[1]) * fraction))
            # The page sees the drag only once WebKit has the drag's data, at a later motion: the
            # pointer jitters on the point (as a hand does) until the page shows it is over it.
            jitter = iter(range(10**6))

            def arrived():
                self.display.xdotool("mousemove", point[0] + next(jitter) % 2, point[1])
                return over()
            try:
                self.app.wait_for(arrived, message="the drag over the page")
            except AssertionError:
                seen = self.app.script("return window.__drags;")
                raise AssertionError(f"the drag to {point} not seen; the page's drag events: {seen}")
            self.display.xdotool("mouseup", 1)
            pressed = False
            source.wait_line("end")
        finally:
            if pressed:
                self.display.xdotool("mouseup", 1)
            source.close()

    def test_drops_from_another_program(self):
        app = self.app
        # Onto the folder row: into that folder, and the panel stays where it is.
        row = entry("sub")
        self.drag_files(self.screen_point(row + " .file-entry-main"), lambda: app.script(
            "const r = document.querySelector(arguments[0]);"
            "return r && r.classList.contains('is-drop-target')"
            " && document.querySelector(arguments[1]).classList.contains('is-folder-drop-active');",
            row, PANEL))
        wait_toast(app, f"已上传 2 个文件到 {self.remote('sub')}")
        self.assertEqual(self.read_remote("sub", "one.txt"), "first\n")
        self.assertEqual(self.read_remote("sub", "two 2.txt"), "second\n")
        self.assertEqual(panel_path(app), self.folder)
        self.assertFalse(os.path.exists(self.remote("one.txt")))

        # Elsewhere in the panel (the empty part of the list): into the current folder; the
        # overlay shows while the drag is over the panel.
        self.drag_files(self.screen_point(testid("file-list"), dy=0.9), lambda: app.script(
            "return document.querySelector(arguments[0]).classList.contains('is-drag-over')"
            " && !!document.querySelector('.file-drop-overlay');", PANEL))
        wait_toast(app, f"已上传 2 个文件到 {self.folder}")
        wait_entry(app, "one.txt")
        wait_entry(app, "two 2.txt")
        self.assertEqual(self.read_remote("two 2.txt"), "second\n")
        app.wait_for(lambda: not app.script(
            "return document.querySelector(arguments[0]).classList.contains('is-drag-over');", PANEL),
            message="the overlay to go")

        # A drop that fails says so as a drop: new names in a folder that refuses them (names
        # already there would be written in place).
        sub = self.remote("sub")
        run(app, self.session, f"rm -f {sub}/*.txt && chmod 555 {sub} && echo ro-{self.mark}")
        wait_output(app, self.session, rf"^ro-{self.mark}$")
        try:
            self.drag_files(self.screen_point(row + " .file-entry-main"), lambda: app.script(
                "const r = document.querySelector(arguments[0]);"
                "return r && r.classList.contains('is-drop-target');", row))
            wait_toast(app, f"拖拽上传失败：无法创建远程文件 {self.remote('sub', 'one.txt')}："
                       "Permission denied", tone="error")
        finally:
            run(app, self.session, f"chmod 755 {self.remote('sub')}")

    def test_a_drop_outside_the_panel_does_nothing(self):
        app = self.app
        before = app.script("return location.href;")
        app.script("window.__dragOver = null; document.addEventListener('dragover',"
                   " e => window.__dragOver = e.target.closest('[data-testid]')?.dataset.testid"
                   " ?? null, true);")
        terminal = f'[data-testid="terminal-view"][data-session-id="{self.session}"]'
        self.drag_files(self.screen_point(terminal), lambda: app.script(
            "const over = document.elementFromPoint(arguments[0], arguments[1]);"
            "return window.__dragOver !== null && !over.closest(arguments[2]);",
            *self.page_point(terminal), PANEL))
        # The drop has been delivered (the source saw its end); a listing after it shows the
        # folder as it was, and the view has not opened the file.
        app.click(app.find(testid("file-refresh")))
        wait_entry(app, "a.txt")
        self.assertEqual(app.script("return location.href;"), before)
        self.assertEqual(sorted(os.listdir(self.folder)), ["a.txt", "sub"])
        self.assertEqual(app.script(
            "return [...document.querySelectorAll('[data-testid=toast]')]"
            ".filter(t => t.textContent.includes('上传')).length;"), 0)

    # --- The native dialogs ---

    def focus_dialog(self, title):
        window = self.display.xdotool("search", "--sync", "--name", f"^{re.escape(title)}$").split()[0]
        self.display.xdotool("windowfocus", "--sync", window)

    def test_upload_two_files_through_the_dialog(self):
        app = self.app
        title = "选择要上传到远端的文件"
        app.click(app.find(testid("file-upload")))
        self.focus_dialog(title)
        self.display.xdotool("key", "ctrl+l")
        dialog_probe(self.display, self.pid, title, "location")
        self.display.xdotool("type", self.local + "/")
        dialog_probe(self.display, self.pid, title, "location", self.local + "/")
        self.display.xdotool("key", "Return")
        dialog_probe(self.display, self.pid, title, "rows", "one.txt", "two 2.txt")
        self.display.xdotool("key", "ctrl+a")
        dialog_probe(self.display, self.pid, title, "selected", 2)
        self.display.xdotool("key", "Return")
        wait_toast(app, f"已上传 2 个文件到 {self.folder}")
        wait_entry(app, "one.txt")
        wait_entry(app, "two 2.txt")
        self.assertEqual(self.read_remote("one.txt"), "first\n")
        self.assertEqual(self.read_remote("two 2.txt"), "second\n")

    def completion_popup(self):
        """The name field's list of matching names: a small window of the app of its own."""
        try:
            windows = self.display.xdotool("search", "--all", "--onlyvisible", "--pid", self.pid,
                                           "--name", "^vaxel_ssh$").split()
        except AssertionError:  # none shown
            return None
        for window in windows:
            size = self.display.xdotool("getwindowgeometry", "--shell", window)
            if "WIDTH=1\n" not in size + "\n":
                return window
        return None

    def save_as(self, name, local, exists=False):
        title = f"保存 {name}"
        self.focus_dialog(title)
        # The name field has the focus and shows the server's name.
        dialog_probe(self.display, self.pid, title, "location", name)
        self.display.xdotool("key", "ctrl+a")
        self.display.xdotool("type", local)
        dialog_probe(self.display, self.pid, title, "location", local)
        if exists:
            # A name that is there already is offered in a list under the field once its folder
            # is read; the list holds the keyboard, so it is closed before the name is taken.
            wait_until(self.completion_popup, timeout=30, message="the name field's list")
            self.display.xdotool("key", "Escape")
            wait_until(lambda: not self.completion_popup(), message="the list closed")
        self.display.xdotool("key", "Return")
        return title

    def test_download_through_the_save_dialog_with_the_overwrite_question(self):
        app = self.app
        wait_entry(app, "a.txt")
        target = os.path.join(self.local, "saved.txt")
        button = entry("a.txt") + " .file-entry-download"
        app.click(app.find(button))
        self.save_as("a.txt", target)
        wait_toast(app, f"已下载 a.txt 到 {target}")
        with open(target) as f:
            self.assertEqual(f.read(), "remote")

        # The same target again: the dialog asks first. No returns to the dialog, which then
        # closes without a choice: nothing is written.
        run(app, self.session, f"printf changed > {self.remote('a.txt')}")
        wait_prompt(app, self.session)
        app.click(app.find(button))
        title = self.save_as("a.txt", target, exists=True)
        dialog_probe(self.display, self.pid, "saved.txt", "alert")
        self.display.xdotool("key", "Escape")
        dialog_probe(self.display, self.pid, "saved.txt", "no-alert")
        dialog_probe(self.display, self.pid, title, "active")
        self.display.xdotool("key", "Escape")
        dialog_probe(self.display, self.pid, title, "gone")
        # Yes replaces it.
        app.wait_for(lambda: downloads_shown(app, target) == 0, message="the first toast to go")
        app.click(app.find(button))
        self.save_as("a.txt", target, exists=True)
        dialog_probe(self.display, self.pid, "saved.txt", "alert")
        self.display.xdotool("key", "Return")
        app.wait_for(lambda: open(target).read() == "changed", message="the file replaced")
        wait_toast(app, f"已下载 a.txt 到 {target}")


    def test_the_save_dialog_offers_the_last_part_of_the_name(self):
        app = self.app
        # A name with a backslash, which the server may send: the dialog suggests what follows it.
        run(app, self.session, f"printf x > '{self.folder}/dir\\name.txt'")
        wait_prompt(app, self.session)
        app.click(app.find(testid("file-refresh")))
        name = "dir\\name.txt"
        row = entry(name.replace("\\", "\\\\"))  # a CSS string
        wait_element(app, row)
        app.click(app.find(row + " .file-entry-download"))
        title = f"保存 {name}"
        self.focus_dialog(title)
        dialog_probe(self.display, self.pid, title, "location", "name.txt")
        self.display.xdotool("key", "Escape")
        dialog_probe(self.display, self.pid, title, "gone")


def downloads_shown(app, target):
    return app.script("return [...document.querySelectorAll('[data-testid=toast]')]"
                      ".filter(t => t.textContent.includes(arguments[0])).length;",
                      f"已下载 a.txt 到 {target}")


if __name__ == "__main__":
    unittest.main()

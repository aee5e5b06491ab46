"""The file panel beside the terminal against the real sshd: listing and moving through folders,
new folder and file, rename, chmod, delete, the context menu, and following the terminal's
folder by its reports (bash) and by typed cd commands (a shell without integration)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from connection_flows import (ENTER, ESCAPE, click_text, fill, focus_in, testid,  # noqa: E402
                              text, wait_element, wait_gone, wait_toast)
from terminal_flows import (SshdTestCase, connect_from_sidebar, marker, run,  # noqa: E402
                            save_connection, screen_text, settle_session, view, wait_output,
                            wait_prompt)
from webdriver import App  # noqa: E402

PANEL = testid("file-panel")


def panel_path(app):
    return text(app, testid("file-path"))


def wait_path(app, wanted):
    app.wait_for(lambda: panel_path(app) == wanted, timeout=30,
                 message=f"the panel at {wanted} (is {panel_path(app)})")


def entry(name):
    return f'{PANEL} .file-entry[data-path$="/{name}"]'


def wait_entry(app, name, present=True):
    if present:
        wait_element(app, entry(name), message=f"entry {name}")
    else:
        wait_gone(app, entry(name), message=f"entry {name} to go")


def open_menu(app, css=None):
    """Right-clicks an entry (or the list's empty space); returns the menu's item labels."""
    app.script(
        "const target = arguments[0] ? document.querySelector(arguments[0])"
        "  : document.querySelector('[data-testid=file-list]');"
        "const r = target.getBoundingClientRect();"
        "target.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true,"
        "  clientX: arguments[1] ?? r.left + 10, clientY: arguments[2] ?? r.top + 5, button: 2}));",
        css + " .file-entry-main" if css else None, None, None)
    return app.wait_for(lambda: app.script(
        "const items = [...document.querySelectorAll('.file-context-item')];"
        "return items.length ? items.map(b => b.textContent.trim()) : null;"),
        message="the context menu")


def choose(app, label):
    click_text(app, ".file-context-item", label)
    wait_gone(app, testid("file-context-menu"))


def confirm_dialog(app, value=None):
    wait_element(app, testid("file-action-modal"))
    if value is not None:
        fill(app, testid("file-action-input"), value)
    app.click(app.find(testid("file-action-confirm")))


def screen_text_after(app, session, command):
    """The terminal's text after the last line that shows the command."""
    text = screen_text(app, session)
    return text[text.rindex(command):]


class FilePanel(SshdTestCase):
    profile_name = "files"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.connection = save_connection(cls.app, "文件面板", cls.env)
        cls.session = connect_from_sidebar(cls.app, cls.connection)
        settle_session(cls.app, cls.session)
        wait_element(cls.app, PANEL)

    def setUp(self):
        # Each test works in a folder of its own: other tests share the user's home.
        self.mark = marker()
        self.home = self.app.wait_for(lambda: panel_path(self.app) if panel_path(self.app)
                                      and panel_path(self.app).startswith("/") else None,
                                      timeout=30, message="the first listing")
        self.folder = f"/home/{self.env['USER']}/{self.mark}"
        run(self.app, self.session, f"mkdir -p {self.folder}/sub && printf hi > {self.folder}/a.txt")
        run(self.app, self.session, f"cd {self.folder}")
        wait_path(self.app, self.folder)

    def tearDown(self):
        run(self.app, self.session, f"cd ~ && rm -rf ~/{self.mark}")
        wait_prompt(self.app, self.session)

    def test_the_panel_follows_the_shell_and_moves_through_folders(self):
        app = self.app
        self.assertIn("mode-realtime", app.find(testid("file-follow-banner")) and app.script(
            "return document.querySelector('[data-testid=file-follow-banner]').className;"))
        wait_entry(app, "sub")
        wait_entry(app, "a.txt")
        # Folders first, then files.
        names = app.script("return [...document.querySelectorAll(arguments[0] + ' .file-entry-name')]"
                           ".map(e => e.textContent);", PANEL)
        self.assertEqual(names, ["sub", "a.txt"])
        self.assertEqual(text(app, testid("file-count")), "2 项")
        app.click(app.find(entry("sub") + " .file-entry-main"))
        wait_path(app, self.folder + "/sub")
        self.assertEqual(text(app, testid("file-count")), "0 项")
        self.assertIn("这个目录是空的", text(app, PANEL))
        app.click(app.find(testid("file-up")))
        wait_path(app, self.folder)
        # The shell's cd moves the panel, both ways.
        run(app, self.session, "cd /var/log")
        wait_path(app, "/var/log")
        run(app, self.session, "cd ..")
        wait_path(app, "/var")
        # Following off: the panel stays; on again: it jumps to the terminal's folder.
        app.click(app.find(testid("file-follow-switch")))
        app.wait_for(lambda: "跟随已暂停" in text(app, testid("file-follow-banner")))
        run(app, self.session, f"cd {self.folder}/sub")
        wait_prompt(app, self.session)
        self.assertEqual(panel_path(app), "/var")
        app.click(app.find(testid("file-follow-switch")))
        wait_path(app, self.folder + "/sub")
        run(app, self.session, f"cd {self.folder}")
        wait_path(app, self.folder)

    def test_new_rename_chmod_and_delete(self):
        app = self.app
        wait_entry(app, "a.txt")
        # The action bar's inline row.
        app.click(app.find(testid("file-new-folder")))
        fill(app, testid("file-new-folder-input"), "made" + ENTER)
        wait_toast(app, "已创建远程文件夹「made」")
        wait_entry(app, "made")
        # The three menus.
        self.assertEqual(open_menu(app, entry("made")),
                         ["打开文件夹", "在此新建文件", "在此新建文件夹", "重命名", "修改权限", "复制路径", "删除"])
        app.send_keys(app.find("body"), ESCAPE)
        wait_gone(app, testid("file-context-menu"))
        self.assertEqual(open_menu(app, entry("a.txt")), ["下载", "重命名", "修改权限", "复制路径", "删除"])
        choose(app, "重命名")
        self.assertEqual(app.script("return document.querySelector(arguments[0]).value;",
                                    testid("file-action-input")), "a.txt")
        # A name with a slash is refused before any request.
        confirm_dialog(app, "x/y")
        app.wait_for(lambda: text(app, testid("file-action-error")) == "请输入有效的名称（不能包含 / 或 \\）")
        confirm_dialog(app, "b.txt")
        wait_toast(app, "已将「a.txt」重命名为「b.txt」")
        wait_gone(app, testid("file-action-modal"))
        wait_entry(app, "b.txt")
        wait_entry(app, "a.txt", present=False)

        open_menu(app, entry("b.txt"))
        choose(app, "修改权限")
        self.assertEqual(app.script("return document.querySelector(arguments[0]).value;",
                                    testid("file-action-input")), "644")
        confirm_dialog(app, "600")
        wait_toast(app, "已将「b.txt」的权限修改为 600")
        run(app, self.session, f"stat -c %a-{self.mark} b.txt")
        wait_output(app, self.session, rf"^600-{self.mark}$")

        open_menu(app)  # empty space
        choose(app, "新建文件")
        confirm_dialog(app, "notes.txt")
        wait_toast(app, f"已在 {self.folder} 创建文件「notes.txt」")
        wait_entry(app, "notes.txt")

        # The delete dialog takes the focus, and gives it back to the terminal as it closes.
        open_menu(app, entry("made"))
        choose(app, "删除")
        self.assertIn("将递归删除文件夹「made」", text(app, testid("file-action-modal")))
        app.wait_for(lambda: focus_in(app, testid("file-action-modal")),
                     message="the focus in the delete dialog")
        confirm_dialog(app)
        wait_toast(app, "已删除文件夹「made」及其全部内容")
        wait_entry(app, "made", present=False)
        app.wait_for(lambda: focus_in(app, view(self.session) + " .xterm"),
                     message="the focus back in the terminal")

        # A folder that cannot be made says why once, from the row and from the dialog; the
        # dialog's own line keeps the back end's whole text.
        # The prompt after the command reports the folder again; a click made before that report
        # would be followed by a move back to it.
        run(app, self.session, f"chmod 555 sub; echo chmod-{self.mark}")
        wait_output(app, self.session, rf"^chmod-{self.mark}$")
        wait_prompt(app, self.session)
        app.click(app.find(entry("sub") + " .file-entry-main"))
        wait_path(app, self.folder + "/sub")
        try:
            app.click(app.find(testid("file-new-folder")))
            fill(app, testid("file-new-folder-input"), "x" + ENTER)
            wait_toast(app, "新建文件夹失败：Permission denied", tone="error")
            open_menu(app)
            choose(app, "新建文件夹")
            confirm_dialog(app, "y")
            wait_toast(app, "新建文件夹失败：Permission denied", tone="error")
            app.wait_for(lambda: text(app, testid("file-action-error")) ==
                         "新建远程文件夹失败：Permission denied", message="the dialog's error line")
            app.click(app.find(testid("file-action-modal") + ' button[aria-label="关闭"]'))
            wait_gone(app, testid("file-action-modal"))
        finally:
            run(app, self.session, f"chmod 755 {self.folder}/sub")

    def test_another_folder_starts_at_the_top_and_names_keep_their_spaces(self):
        app = self.app
        run(app, self.session, "touch f{01..60} sub/g{01..60} 'two  spaces'")
        app.click(app.find(testid("file-refresh")))
        wait_entry(app, "two  spaces")
        # Shown as they are: HTML would fold the two spaces into one.
        self.assertEqual(app.script("return document.querySelector(arguments[0]).innerText;",
                                    entry("two  spaces") + " .file-entry-name"), "two  spaces")
        sub = self.folder + "/sub"
        moves = [
            ("a click on a folder", sub,
             lambda: app.script("document.querySelector(arguments[0]).click();",
                                entry("sub") + " .file-entry-main")),
            ("the up button", self.folder, lambda: app.click(app.find(testid("file-up")))),
            ("the shell's cd", sub, lambda: run(app, self.session, f"cd {sub}")),
        ]
        for move, target, act in moves:
            with self.subTest(move=move):
                self.assertGreater(app.script(
                    "const l = document.querySelector(arguments[0]); l.scrollTop = l.scrollHeight;"
                    "return l.scrollTop;", testid("file-list")), 0)
                act()
                wait_path(app, target)
                wait_element(app, testid("file-list") + " .file-entry")
                self.assertEqual(app.script("return document.querySelector(arguments[0]).scrollTop;",
                                            testid("file-list")), 0)

    def drop_in_page(self, css, files):
        """A drop that starts inside the page: files made by the page itself."""
        self.app.script(
            "const [css, files] = arguments; const target = document.querySelector(css);"
            "const data = new DataTransfer();"
            "for (const [name, size, text] of files)"
            "  data.items.add(new File(text !== null ? [text] : [new Uint8Array(size)], name));"
            "const r = target.getBoundingClientRect();"
            "for (const type of ['dragenter', 'dragover', 'drop'])"
            "  target.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true,"
            "    dataTransfer: data, clientX: r.left + 5, clientY: r.top + 5}));", css, files)

    def test_drops_from_inside_the_page(self):
        app = self.app
        wait_entry(app, "sub")
        self.drop_in_page(entry("sub"), [["p1.txt", 0, "one"], ["p2.txt", 0, "two"]])
        wait_toast(app, f"已上传 2 个文件到 {self.folder}/sub")
        self.assertEqual(panel_path(app), self.folder)
        run(app, self.session, f"cat sub/p1.txt sub/p2.txt; echo -{self.mark}")
        wait_output(app, self.session, rf"^onetwo-{self.mark}$")
        # Over the limit: refused before the page reads it, with the back end's text; the
        # small file before it has gone up, the one after it has not.
        self.drop_in_page(testid("file-list"), [["small.txt", 0, "s"], ["big.bin", 134_217_729, None],
                                                ["after.txt", 0, "a"]])
        wait_toast(app, "拖拽上传失败：文件超过 128 MB 上限", tone="error")
        run(app, self.session, f"ls; echo -{self.mark}")
        wait_output(app, self.session, rf"^-{self.mark}$")
        listed = screen_text_after(app, self.session, "ls; echo")
        self.assertIn("small.txt", listed)
        self.assertNotIn("big.bin", listed)
        self.assertNotIn("after.txt", listed)

    def test_the_menu_stays_inside_the_window(self):
        app = self.app
        wait_entry(app, "a.txt")
        app.script(
            "const t = document.querySelector(arguments[0]);"
            "t.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true,"
            "  clientX: window.innerWidth - 2, clientY: window.innerHeight - 2, button: 2}));",
            entry("a.txt") + " .file-entry-main")
        wait_element(app, testid("file-context-menu"))
        box = app.script("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                         "return [r.right, r.bottom, window.innerWidth, window.innerHeight];",
                         testid("file-context-menu"))
        self.assertLessEqual(box[0], box[2] - 8)
        self.assertLessEqual(box[1], box[3] - 8)
        app.send_keys(app.find("body"), ESCAPE)
        wait_gone(app, testid("file-context-menu"))
        # The terminal's output scrolls its own view: the menu stays. A scroll of the list
        # closes it.
        open_menu(app, entry("a.txt"))
        run(app, self.session, f"seq 300; echo -{self.mark}")
        wait_output(app, self.session, rf"^-{self.mark}$")
        wait_prompt(app, self.session)
        self.assertTrue(app.script("return !!document.querySelector(arguments[0]);",
                                   testid("file-context-menu")))
        app.script("document.querySelector(arguments[0]).dispatchEvent(new Event('scroll'));",
                   testid("file-list"))
        wait_gone(app, testid("file-context-menu"))


class TypedCdFollowing(SshdTestCase):
    """A shell without integration: the panel follows the cd commands the user types."""
    profile_name = "files-typed"

    def test_typed_cd_moves_the_panel(self):
        app = self.app
        connection = save_connection(app, "无集成", self.env)
        session = connect_from_sidebar(app, connection)
        settle_session(app, session)
        wait_element(app, PANEL)
        app.wait_for(lambda: (panel_path(app) or "").startswith("/"), timeout=30)
        # A shell that reports nothing: only the typed commands can move the panel.
        run(app, session, "exec env -i TERM=xterm PS1='plain$ ' bash --norc --noprofile")
        wait_output(app, session, r"^plain\$ $")
        run(app, session, "cd /var/log")
        wait_path(app, "/var/log")
        run(app, session, "cd ..")
        wait_path(app, "/var")
        # Only the first cd of a line counts.
        run(app, session, "cd /etc && cd /tmp")
        wait_path(app, "/etc")
        # After the panel moved by itself, a cd to the folder last asked for moves it back.
        app.click(app.find(testid("file-up")))
        wait_path(app, "/")
        run(app, session, "cd /etc")
        wait_path(app, "/etc")


class PanelStateAcrossRestart(SshdTestCase):
    """Whether the panel is open and whether it follows are kept across a restart."""
    profile_name = "files-restart"

    def open_session(self):
        session = connect_from_sidebar(self.app, self.connection)
        settle_session(self.app, session)
        return session

    def restart(self):
        self.app.close()
        type(self).app = App(self.profile)

    def test_closed_and_not_following_after_a_restart(self):
        app = self.app
        self.connection = save_connection(app, "重启", self.env)
        self.open_session()
        wait_element(app, PANEL)
        app.click(app.find(testid("file-follow-switch")))
        app.wait_for(lambda: "跟随已暂停" in text(app, testid("file-follow-banner")))
        app.click(app.find(PANEL + ' button[aria-label="收起远程文件面板"]'))
        wait_gone(app, PANEL)

        self.restart()
        app = self.app
        session = self.open_session()
        # Connected with its prompt, and still no panel.
        self.assertFalse(app.script("return !!document.querySelector(arguments[0]);", PANEL))
        app.click(app.find(testid("tab-bar-files")))
        wait_element(app, PANEL)
        app.wait_for(lambda: (panel_path(app) or "").startswith("/"), timeout=30)
        home = panel_path(app)
        self.assertIn("mode-off", app.script(
            "return document.querySelector('[data-testid=file-follow-banner]').className;"))
        run(app, session, "cd /var/log")
        wait_prompt(app, session)
        self.assertEqual(panel_path(app), home)
        # Following on again: the panel jumps to the shell's folder.
        app.click(app.find(testid("file-follow-switch")))
        wait_path(app, "/var/log")

        self.restart()
        app = self.app
        session = self.open_session()
        wait_element(app, PANEL)
        run(app, session, "cd /var")
        wait_path(app, "/var")


if __name__ == "__main__":
    unittest.main()

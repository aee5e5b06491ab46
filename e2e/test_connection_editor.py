"""The connection editor's checks and quick connect, in the real window."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from base import AppTestCase  # noqa: E402
from connection_flows import (  # noqa: E402
    ENTER, ESCAPE, close_dialogs, create_connection, dialog_error, exists, fill, testid,
    value_of, wait_element, wait_gone, wait_toast,
)

EDITOR = testid("connection-editor")


class ConnectionEditorChecks(AppTestCase):
    profile_name = "editor"

    def setUp(self):
        close_dialogs(self.app)

    def open_editor(self):
        self.app.click(self.app.find(testid("sidebar-new-connection")))
        wait_element(self.app, EDITOR)

    def connection_count(self):
        return len(self.app.script_async("return await window.__VAXEL__.invoke('list_connections', {});"))

    def test_validation_messages_in_the_order_they_are_checked(self):
        app = self.app
        before = self.connection_count()
        self.open_editor()
        fill(app, testid("editor-port"), "")
        # Each row mends the previous fault and shows the next check's message.
        steps = [
            ({}, "请填写服务器地址"),
            ({"editor-host": "   "}, "请填写服务器地址"),
            ({"editor-host": "bad host"}, "服务器地址不能包含空格"),
            ({"editor-host": "10.0.0.5"}, "端口必须是数字"),
            ({"editor-port": "0"}, "端口必须在 1 到 65535 之间"),
            ({"editor-port": "70000"}, "端口必须在 1 到 65535 之间"),
            ({"editor-port": "2222"}, "请填写用户名"),
            ({"editor-username": "  "}, "请填写用户名"),
            ({"editor-username": "a b"}, "用户名不能包含空格"),
            ({"editor-username": "ops"}, "请输入 SSH 密码"),
        ]
        for change, message in steps:
            with self.subTest(change=change):
                for field, value in change.items():
                    fill(app, testid(field), value)
                app.click(app.find(testid("editor-save")))
                app.wait_for(lambda: dialog_error(app) == message,
                             message=f"{message!r} (shown: {dialog_error(app)!r})")
        app.screenshot("editor-validation")

        # Switching to key authentication clears the error; its own check comes last.
        app.click(app.find(testid("editor-auth-key")))
        app.wait_for(lambda: dialog_error(app) is None, message="the error cleared")
        app.click(app.find(testid("editor-save-connect")))
        app.wait_for(lambda: dialog_error(app) == "请选择或填写私钥文件路径",
                     message="the key path message")
        self.assertTrue(exists(app, EDITOR))
        self.assertEqual(self.connection_count(), before)  # nothing was sent

        app.send_keys(app.find(testid("editor-key-path")), ESCAPE)
        wait_gone(app, EDITOR)

    def test_port_field_keeps_digits_only(self):
        app = self.app
        self.open_editor()
        for typed, shown in [("2a2b", "22"), ("8 0-8x0", "8080"), ("1234567", "12345")]:
            with self.subTest(typed=typed):
                fill(app, testid("editor-port"), typed)
                self.assertEqual(value_of(app, testid("editor-port")), shown)

    def test_folder_dialog_requires_a_name(self):
        app = self.app
        app.click(app.find(testid("sidebar-new-folder")))
        wait_element(app, testid("folder-dialog"))
        fill(app, testid("folder-name-input"), "   ")
        app.click(app.find(testid("folder-dialog-submit")))
        app.wait_for(lambda: dialog_error(app) == "请填写文件夹名称", message="the name message")
        app.click(app.find(testid("folder-dialog") + ' button[aria-label="关闭"]'))
        wait_gone(app, testid("folder-dialog"))

    def quick_connect(self, command):
        field = self.app.find("#quick-connect-input")
        fill(self.app, "#quick-connect-input", command)
        self.app.send_keys(field, ENTER)

    def test_quick_connect_of_an_unknown_target_opens_a_filled_editor(self):
        app = self.app
        self.quick_connect("ssh deploy@new-host.example -p 2200")
        wait_element(app, EDITOR)
        self.assertEqual(
            [value_of(app, testid(f)) for f in ("editor-host", "editor-port", "editor-username")],
            ["new-host.example", "2200", "deploy"])
        self.assertEqual(app.script("return document.activeElement.dataset.testid;"), "editor-password")
        self.assertEqual(value_of(app, "#quick-connect-input"), "")
        app.screenshot("quick-connect-editor")
        fill(app, testid("editor-password"), "pw")
        app.click(app.find(testid("editor-save")))
        wait_gone(app, EDITOR)
        # A blank name becomes user@host.
        wait_toast(app, "连接「deploy@new-host.example」已保存")

    def test_quick_connect_of_a_key_target_fills_the_key_path(self):
        app = self.app
        self.quick_connect("ssh -i '~/.ssh/id ed25519' admin@[fd00::5]:2022")
        wait_element(app, EDITOR)
        self.assertEqual(value_of(app, testid("editor-host")), "fd00::5")
        self.assertEqual(value_of(app, testid("editor-port")), "2022")
        self.assertEqual(value_of(app, testid("editor-key-path")), "~/.ssh/id ed25519")
        self.assertEqual(app.script(
            "return document.querySelector('[data-testid=editor-auth-key]').getAttribute('aria-pressed');"),
            "true")

    def test_quick_connect_of_a_saved_target_opens_it(self):
        app = self.app
        # Port 9 on this machine refuses at once; the session itself is not under test here.
        create_connection(app, "本机快连", "LocalHost", "ops", "pw", port=9)
        self.quick_connect("ssh ops@localhost -p 9")
        tab = app.wait_for(lambda: app.script(
            "return [...document.querySelectorAll('[data-testid=tab][data-group-tab-id]')]"
            ".find(t => t.textContent.includes('本机快连'))?.dataset.tabId ?? null;"),
            message="a group tab for the saved connection")
        self.assertFalse(exists(app, EDITOR))
        # An open session folds the sidebar to its rail; closing the last one unfolds it.
        app.wait_for(lambda: app.script(
            "return document.querySelector('[data-testid=sidebar]').dataset.collapsed;") == "true",
            message="the sidebar folded to its rail")
        self.assertEqual(app.script(
            "return document.querySelector(`[data-tab-id='${arguments[0]}']`).getAttribute('aria-selected');",
            tab), "true")
        app.click(app.find(testid("tab", tab_id=tab) + ' [data-testid="tab-close"]'))
        wait_gone(app, testid("tab", tab_id=tab))
        wait_element(app, "#quick-connect-input", message="the sidebar unfolded")

        # Without a user name the editor opens even though a saved connection matches.
        self.quick_connect("ssh localhost -p 9")
        wait_element(app, EDITOR)
        self.assertEqual(value_of(app, testid("editor-username")), "")

    def test_quick_connect_refusals_are_error_toasts_and_keep_the_text(self):
        app = self.app
        cases = [
            ("ssh", "请填写服务器地址，例如 ssh root@192.168.1.10"),
            ("ssh root@host -p70", "暂不支持参数 -p70，目前支持 -p、-i、-l 和 user@host"),
            ("ssh root@host uptime", "快速连接只支持一个服务器地址，不支持远程命令"),
            ("ssh 'root@host", "命令中的引号没有闭合"),
            ("telnet host", "请输入以 ssh 开头的命令，例如 ssh root@192.168.1.10"),
            ("ssh root@host -p 70000", "端口必须在 1 到 65535 之间"),
        ]
        for command, message in cases:
            with self.subTest(command=command):
                self.quick_connect(command)
                wait_toast(app, message, tone="error")
                self.assertEqual(value_of(app, "#quick-connect-input"), command)
                self.assertFalse(exists(app, EDITOR))
        app.screenshot("quick-connect-refused")
        # Escape clears the field.
        app.send_keys(app.find("#quick-connect-input"), ESCAPE)
        app.wait_for(lambda: value_of(app, "#quick-connect-input") == "", message="the field cleared")


if __name__ == "__main__":
    unittest.main(verbosity=2)

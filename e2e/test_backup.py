"""Backups in the real window: export with a password, import into a fresh data folder, turn
automatic backups on and see today's file, restore from the history."""

import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from connection_flows import (  # noqa: E402
    ENTER, click_text, connection_id, create_connection, create_folder, exists, fill, focused,
    saved_secret, testid, text, wait_element, wait_gone, wait_toast,
)
from webdriver import ARTIFACTS, App, Profile  # noqa: E402

APP_ID = "vod.ezuvodez.avoriru"
PASSWORD = "备份 password 2026"

# Collects what the page reports as an error from here on; the test fails on any.
WATCH_ERRORS = """
if (!window.__pageErrors) {
    window.__pageErrors = [];
    const original = console.error.bind(console);
    console.error = (...args) => { window.__pageErrors.push(args.map(String).join(' ')); original(...args); };
    window.addEventListener('error', (e) => window.__pageErrors.push(String(e.message)));
    window.addEventListener('unhandledrejection', (e) => window.__pageErrors.push(String(e.reason)));
}
return null;
"""


def quiet_profile(name):
    """A profile whose automatic backups start switched off."""
    profile = Profile(name)
    os.makedirs(profile.data_dir(), exist_ok=True)
    with open(os.path.join(profile.data_dir(), "backup-settings.json"), "w") as f:
        json.dump({"enabled": False}, f)
    return profile


def today():
    return time.strftime("%Y-%m-%d")


def visible_windows(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True, timeout=10)
    return found.stdout.split()


def wait_windows(title, present, timeout=20):
    deadline = time.time() + timeout
    while bool(visible_windows(title)) != present:
        if time.time() > deadline:
            return False
        time.sleep(0.1)
    return True


def answer_file_dialog(title, path, open_dialog=False):
    """Types `path` into the window shell's file chooser titled `title` and accepts it."""
    if not wait_windows(title, True):
        raise AssertionError(f"the file chooser {title!r} did not open")
    window = visible_windows(title)[0]
    # The open dialog takes a typed location after Ctrl+L; the save dialog's name field has
    # the focus with the default name in it.
    subprocess.run(["xdotool", "windowfocus", "--sync", window,
                    "key", "--clearmodifiers", "ctrl+l" if open_dialog else "ctrl+a",
                    "type", "--delay", "15", path], check=True, timeout=30)
    if open_dialog:
        # Keys typed while Ctrl+L is still opening the location entry can be lost (the
        # leading "/" was); typed again over a selection, the entry now holds the whole path.
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "--clearmodifiers",
                        "ctrl+a", "type", "--delay", "15", path], check=True, timeout=30)
    # NOTE: once GTK has listed the folder, its location entry shows a completion popup that
    # takes a Return for itself, and while the folder is still being read the dialog ignores
    # one; neither can be seen from here, so Return is pressed until the dialog goes (each
    # press only while it is still there).
    for _ in range(6):
        subprocess.run(["xdotool", "key", "--window", window, "Return"], check=True, timeout=10)
        if wait_windows(title, False, timeout=5):
            return
    shot = os.path.join(ARTIFACTS, "backup-file-chooser.png")
    os.makedirs(ARTIFACTS, exist_ok=True)
    subprocess.run(["import", "-window", "root", shot], check=False, timeout=30)
    raise AssertionError(f"the file chooser {title!r} did not take {path!r} (screen: {shot})")


def open_backup_settings(app):
    app.click(app.find(testid("tab-bar-settings")))
    app.click(wait_element(app, testid("settings-nav-backup"), message="the settings dialog"))
    wait_element(app, testid("settings-tab-backup") + " " + testid("backup-settings-tab") + ":not(.is-loading)")


def page_errors(app):
    return app.script("return window.__pageErrors || [];")


class BackupFlows(unittest.TestCase):
    def setUp(self):
        self.profiles = []
        self.apps = []

    def tearDown(self):
        for app in self.apps:
            try:
                app.close()
            except Exception:  # already gone
                pass
        for profile in self.profiles:
            profile.cleanup()

    def start(self, profile):
        self.profiles.append(profile)
        app = App(profile)
        self.apps.append(app)
        app.script(WATCH_ERRORS)
        return app

    def failed_screenshot(self, app, name):
        try:
            print(f"screenshot: {app.screenshot(name)}", file=sys.stderr)
            print(app.app_log()[-4000:], file=sys.stderr)
        except Exception as e:
            print(f"no screenshot: {e}", file=sys.stderr)

    def test_export_import_automatic_backup_and_restore(self):
        source = quiet_profile("backup-source")
        app = self.start(source)
        try:
            self.source_flow(app, source)
        except BaseException:
            self.failed_screenshot(app, "backup-source")
            raise
        self.assertEqual(page_errors(app), [])
        app.close()

        target = quiet_profile("backup-target")
        app = self.start(target)
        try:
            self.import_flow(app)
        except BaseException:
            self.failed_screenshot(app, "backup-target")
            raise
        self.assertEqual(page_errors(app), [])

    def source_flow(self, app, profile):
        folder = create_folder(app, "备份组")
        connection = create_connection(app, "备份主机", "backup.example", "root", "bk-pw", folder=folder)
        self.connection = connection

        # Automatic backups on: today's file appears in the folder and in the history.
        open_backup_settings(app)
        self.assertEqual(text(app, testid("auto-backup-switch")), "已关闭")
        self.assertEqual(text(app, testid("auto-backup-last")), "尚未备份")
        app.click(app.find(testid("auto-backup-switch")))
        wait_toast(app, "自动备份设置已保存")
        day = today()
        entry = testid("auto-backup-entry", day=day)
        wait_element(app, entry, message="today's backup in the history")
        root = os.path.join(profile.env["XDG_DATA_HOME"], APP_ID, "Backups")
        self.assertTrue(os.path.isfile(os.path.join(root, day, f"vaxel-ssh-{day}.vaxelbackup")))
        self.assertIn(f"{day} 的备份", text(app, testid("auto-backup-last")))
        app.screenshot("backup-settings-on")

        # The retention field: a value out of range is refused in place, a new one is saved.
        retention = testid("auto-backup-retention")
        for bad in ["0", "366"]:
            fill(app, retention, bad)
            app.send_keys(app.find(retention), ENTER)
            app.wait_for(lambda: text(app, testid("auto-backup-field-error")) == "请输入 1 - 365 天",
                         message=f"the retention error for {bad}")
        fill(app, retention, "30")
        self.assertFalse(exists(app, testid("auto-backup-field-error")), "typing clears the error")
        app.click(app.find(testid("auto-backup-retention-save")))
        wait_toast(app, "自动备份设置已保存")
        app.wait_for(lambda: "默认保留 30 天" in text(app, testid("backup-settings-tab")),
                     message="the saved retention")
        self.assertFalse(exists(app, testid("auto-backup-retention-save")))
        with open(os.path.join(profile.data_dir(), "backup-settings.json")) as f:
            self.assertEqual(json.load(f)["retentionDays"], 30)

        # Switched off again, the connection goes away (no run), and today's backup brings it back.
        app.click(app.find(testid("auto-backup-switch")))
        app.wait_for(lambda: text(app, testid("auto-backup-switch")) == "已关闭", message="switched off")
        app.script_async(f"await window.__VAXEL__.invoke('delete_connection', {{id: {json.dumps(connection)}}});")
        self.assertIsNone(saved_secret(connection))
        app.click(app.find(entry + ' [data-testid="auto-backup-restore"]'))
        wait_toast(app, "已从自动备份恢复：新增 1 个连接、0 个文件夹、1 项凭据")
        self.assertEqual(saved_secret(connection), "bk-pw")
        self.assertEqual(connection_id(app, "备份主机"), connection)

        # The manual export, from the history card's button.
        app.click(app.find(testid("auto-backup-open-manual")))
        wait_element(app, testid("backup-dialog"))
        wait_gone(app, testid("backup-settings-tab"))
        # The dialog takes the focus in its first field.
        app.wait_for(lambda: focused(app) == "backup-export-password",
                     message=f"the focus in the password field (is on {focused(app)})")
        self.assertIn("将导出 1 个连接、1 个文件夹", text(app, testid("backup-dialog")))
        fill(app, testid("backup-export-password"), "short")
        app.click(app.find(testid("backup-export-submit")))
        app.wait_for(lambda: text(app, testid("backup-error")) == "备份密码至少需要 8 个字符。",
                     message="the short password message")
        fill(app, testid("backup-export-password"), PASSWORD)
        fill(app, testid("backup-export-confirm"), PASSWORD)
        self.assertEqual(text(app, testid("backup-confirm-hint")), "两次输入一致")
        self.export_path = os.path.join(profile.root, "manual-backup")
        app.click(app.find(testid("backup-export-submit")))
        answer_file_dialog("导出加密备份", self.export_path)
        wait_toast(app, "已导出加密备份：1 个连接、1 个文件夹、1 项凭据")
        self.export_path += ".vaxelbackup"
        self.assertIn(self.export_path, text(app, testid("backup-export-result")))
        self.assertTrue(os.path.isfile(self.export_path))
        app.screenshot("backup-exported")
        click_text(app, testid("backup-dialog") + " button", "关闭")
        wait_gone(app, testid("backup-dialog"))
        # The focus goes back to the tab bar's button that opened the settings.
        app.wait_for(lambda: focused(app) == "tab-bar-settings",
                     message=f"the focus on the settings button (is on {focused(app)})")
        # The file outlives this profile's folder for the import below.
        copy = os.path.join(os.environ.get("VAXEL_TEST_ROOT") or "/tmp", f"e2e-backup-{os.getpid()}.vaxelbackup")
        with open(self.export_path, "rb") as src, open(copy, "wb") as dst:
            dst.write(src.read())
        self.export_path = copy

    def import_flow(self, app):
        try:
            self.assertFalse(exists(app, testid("sidebar-card")))
            open_backup_settings(app)
            app.click(app.find(testid("auto-backup-open-manual")))
            wait_element(app, testid("backup-dialog"))
            app.click(app.find(testid("backup-tab-import")))
            self.assertTrue(text(app, testid("backup-import-file")).startswith("尚未选择备份文件"))
            app.click(app.find(testid("backup-import-choose")))
            answer_file_dialog("选择 Vaxel SSH 备份文件", self.export_path, open_dialog=True)
            app.wait_for(lambda: "has-file" in app.script(
                "return document.querySelector('[data-testid=backup-import-file]').className;"),
                message="the chosen file")
            self.assertIn(os.path.basename(self.export_path), text(app, testid("backup-import-file")))
            fill(app, testid("backup-import-password"), "wrong password")
            app.click(app.find(testid("backup-import-submit")))
            app.wait_for(lambda: text(app, testid("backup-error")) == "备份密码错误，或者备份文件已损坏 / 被篡改",
                         message="the wrong password message")
            fill(app, testid("backup-import-password"), PASSWORD)
            app.click(app.find(testid("backup-import-submit")))
            wait_toast(app, "备份已导入：新增 1 个连接、1 个文件夹")
            self.assertIn("新增 1 个连接、1 个文件夹、1 项凭据、0 条主机指纹。",
                          text(app, testid("backup-import-result")))
            self.assertEqual(connection_id(app, "备份主机"), self.connection)
            app.screenshot("backup-imported")
        finally:
            os.remove(self.export_path)


if __name__ == "__main__":
    unittest.main(verbosity=2)

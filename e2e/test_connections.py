"""The connection manager in the real window: folders and connections made through the dialogs,
the sidebar and the folder page, search, moving, duplicating and deleting, with the passwords in
the real Secret Service."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from base import AppTestCase  # noqa: E402
from connection_flows import (  # noqa: E402
    card_folder, classes_of, click_hovered, click_text, close_dialogs, connection_id,
    create_connection, create_folder, drag, exists, fill, focus_in, focused, open_folder_page, ref,
    saved_secret, element_of, testid, text, toasts, wait_element, wait_gone, wait_toast,
)
from webdriver import TOAST_LOG  # noqa: E402


# Refuses "ssh -x0 host" to "ssh -x4 host" in quick connect, each as soon as the toast of the one
# before is shown, and returns the stack's states since, the close button of the last toast and
# when that toast appeared.
FIVE_REFUSALS = """
const input = document.getElementById('quick-connect-input');
const button = input.form.querySelector('button[type=submit]');
const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
const start = log.frames.length;
const until = (ok, what) => new Promise((resolve, reject) => {
  const observer = new MutationObserver(() => ok() && (finish(), resolve()));
  const timer = setTimeout(() => (finish(), reject(new Error('no ' + what))), 20000);
  const finish = () => (observer.disconnect(), clearTimeout(timer));
  observer.observe(document.body, {childList: true, subtree: true, characterData: true});
  if (ok()) (finish(), resolve());
});
let last = null;
for (let n = 0; n < 5; n++) {
  const text = `暂不支持参数 -x${n}，目前支持 -p、-i、-l 和 user@host`;
  const before = log.added.length;
  setValue.call(input, `ssh -x${n} host`);
  input.dispatchEvent(new Event('input', {bubbles: true}));
  button.click();
  await until(() => log.added.slice(before).some(e => e.message === text), `toast -x${n}`);
  last = log.added.slice(before).find(e => e.message === text);
  last.taken = true;
}
const toast = [...document.querySelectorAll('[data-testid=toast]')]
  .find(t => t.querySelector('.toast-message').textContent === last.message);
return {frames: log.frames.slice(start), close: toast.querySelector('.toast-close'), at: last.at};
"""


def toasts_now(app):
    return [t["message"] for t in toasts(app)]


class ConnectionManager(AppTestCase):
    profile_name = "connections"

    def setUp(self):
        close_dialogs(self.app)

    def card(self, connection):
        return testid("sidebar-card", connection_id=connection)

    def folder(self, folder):
        return testid("sidebar-folder", folder_id=folder)

    def test_folder_and_connection_made_through_the_dialogs(self):
        app = self.app
        folder = create_folder(app, "生产环境")
        # The focus went back to the button that opened the dialog.
        app.wait_for(lambda: focused(app) == "sidebar-new-folder",
                     message=f"the focus on the new-folder button (is on {focused(app)})")
        # The folder's edit button shows only under the pointer: the focus goes back to its row.
        click_hovered(app, self.folder(folder) + " .sidebar-folder-row", 'button[title="编辑文件夹"]')
        wait_element(app, testid("folder-dialog"))
        click_text(app, testid("folder-dialog") + " button", "取消")
        wait_gone(app, testid("folder-dialog"))
        app.wait_for(lambda: focus_in(app, self.folder(folder) + " .sidebar-folder-row"),
                     message=f"the focus in the folder's row (is on {focused(app)})")
        self.assertIn("个文件夹 · ", text(app, testid("sidebar-count")))

        # The folder page offers its own "新建 SSH 连接", which files the new connection there.
        open_folder_page(app, folder)
        self.assertIn("这个文件夹还是空的", text(app, testid("folder-empty")))
        app.click(app.find(testid("folder-new-connection")))
        wait_element(app, testid("connection-editor"))
        self.assertEqual(app.script(
            "return document.querySelector('[data-testid=editor-folder]').value;"), folder)
        password = " s3cret 密码 "
        fill(app, testid("editor-name"), "数据库主机")
        fill(app, testid("editor-host"), "  10.20.30.40 ")
        fill(app, testid("editor-port"), "02222")
        fill(app, testid("editor-username"), "dba")
        fill(app, testid("editor-password"), password)
        app.click(app.find(testid("editor-save")))
        wait_gone(app, testid("connection-editor"))
        wait_toast(app, "连接「数据库主机」已保存")

        connection = connection_id(app, "数据库主机")
        self.assertEqual(card_folder(app, connection), folder)
        self.assertEqual(text(app, self.card(connection) + " .sidebar-card-name"), "数据库主机")
        self.assertEqual(text(app, self.card(connection) + " .sidebar-card-address"),
                         "dba@10.20.30.40:2222")
        self.assertEqual(text(app, self.folder(folder) + " .folder-count"), "1")

        app.click(app.find(testid("folder-mode-cards")))
        page_card = testid("folder-card", connection_id=connection)
        wait_element(app, page_card)
        for part in ("数据库主机", "dba@10.20.30.40:2222", "密码认证"):
            self.assertIn(part, text(app, page_card))
        self.assertIn("这个文件夹中有 1 个 SSH 连接", text(app, testid("folder-view")))
        # The password went to the Secret Service exactly as typed, and nowhere on disk.
        self.assertEqual(saved_secret(connection), password)
        with open(os.path.join(self.profile.data_dir(), "connections.json"), encoding="utf-8") as f:
            self.assertNotIn("s3cret", f.read())
        app.screenshot("connections-folder-page")

        # Editing shows that a password is saved without showing it.
        click_hovered(app, self.card(connection), 'button[title="编辑连接"]')
        wait_element(app, testid("connection-editor"))
        field = app.find(testid("editor-password"))
        self.assertEqual(app.script("return arguments[0].placeholder;", ref(field)),
                         "已安全保存，留空则保持不变")
        self.assertEqual(app.script("return arguments[0].value;", ref(field)), "")
        app.click(app.find(testid("editor-save")))  # empty password keeps the saved one
        wait_gone(app, testid("connection-editor"))
        self.assertEqual(saved_secret(connection), password)

    def test_search_matches_and_no_match(self):
        app = self.app
        folder = create_folder(app, "测试集群")
        web = create_connection(app, "web-01", "web01.example.com", "deploy", "pw", folder=folder)
        jump = create_connection(app, "跳板机", "bastion.internal", "ops", "pw")
        search = app.find(testid("sidebar-search"))
        cases = [
            ("WEB01.example", [web]),      # host, any letter case
            ("deploy@web01", [web]),       # user@host
            ("测试集群", [web]),            # the folder's name lists its connections
            ("跳板", [jump]),               # name
            ("  ops  ", [jump]),           # trimmed
        ]
        for query, expected in cases:
            with self.subTest(query=query):
                fill(app, testid("sidebar-search"), query)
                results = testid("sidebar-search-results")
                app.wait_for(lambda: exists(app, results) and app.script(
                    "return [...document.querySelectorAll(arguments[0] + ' [data-testid=sidebar-card]')]"
                    ".map(c => c.dataset.connectionId);", results) == expected,
                    message=f"results of {query!r}")
                self.assertIn(f"找到 {len(expected)} 个连接", text(app, results))
                self.assertFalse(exists(app, testid("sidebar-folder")))
                # Search results cannot be dragged.
                self.assertEqual(app.script(
                    "return document.querySelector(arguments[0]).getAttribute('draggable');",
                    results + ' [data-testid="sidebar-card"]'), "false")

        fill(app, testid("sidebar-search"), "  没有这台机器 ")
        wait_element(app, testid("sidebar-no-match"))
        self.assertEqual(text(app, testid("sidebar-no-match") + " span"), "没有匹配“没有这台机器”的连接")
        app.screenshot("connections-search-no-match")

        fill(app, testid("sidebar-search"), "   ")  # blank: the grouped list again
        wait_element(app, testid("sidebar-folder", folder_id=folder))
        self.assertFalse(exists(app, testid("sidebar-no-match")))
        fill(app, testid("sidebar-search"), "web-01")
        wait_element(app, testid("sidebar-search-results"))
        app.click(app.find('.sidebar-search button[aria-label="清空搜索"]'))
        app.wait_for(lambda: app.script("return arguments[0].value;",
                                        ref(search)) == "")
        wait_element(app, testid("sidebar-folder", folder_id=folder))

    def test_move_by_drag_and_drop(self):
        app = self.app
        source = create_folder(app, "拖放来源")
        target = create_folder(app, "拖放目标")
        moved = create_connection(app, "拖我", "drag.example", "u1", "pw", folder=source)

        card = app.find(self.card(moved))
        drag(app, "dragstart", card)
        app.wait_for(lambda: "is-dragging-active" in classes_of(app, testid("sidebar")),
                     message="the sidebar marked as in a drag")
        self.assertIn("is-drag-source", classes_of(app, self.card(moved)))
        # Its own folder refuses the drop; the other folder and the ungrouped section take it.
        self.assertNotIn("can-receive-drop", classes_of(app, self.folder(source)))
        self.assertIn("can-receive-drop", classes_of(app, self.folder(target)))
        self.assertIn("can-receive-drop", classes_of(app, testid("sidebar-ungrouped")))
        self.assertFalse(drag(app, "dragover", app.find(self.folder(source))))

        zone = app.find(self.folder(target))
        child = app.find(self.folder(target) + ' [data-testid="sidebar-folder-name"]')
        self.assertTrue(drag(app, "dragenter", zone))
        self.assertTrue(drag(app, "dragover", zone))
        app.wait_for(lambda: "is-drop-target" in classes_of(app, self.folder(target)))
        self.assertIn("松开移入", text(app, self.folder(target)))
        # Moving onto a child sends enter(child) then leave(zone) with no relatedTarget: the
        # folder must stay the target.
        drag(app, "dragenter", child)
        drag(app, "dragleave", zone)
        drag(app, "dragover", child)
        self.assertIn("is-drop-target", classes_of(app, self.folder(target)))
        self.assertTrue(drag(app, "drop", child))
        drag(app, "dragend")
        wait_toast(app, "已将「拖我」移动到「拖放目标」")
        app.wait_for(lambda: card_folder(app, moved) == target, message="the card in the target")
        self.assertNotIn("is-dragging-active", classes_of(app, testid("sidebar")))
        self.assertNotIn("is-drop-target", classes_of(app, self.folder(target)))

        # Leaving a folder for good clears its target mark.
        card = app.find(self.card(moved))
        drag(app, "dragstart", card)
        zone = app.find(self.folder(source))
        app.wait_for(lambda: "can-receive-drop" in classes_of(app, self.folder(source)))
        drag(app, "dragenter", zone)
        app.wait_for(lambda: "is-drop-target" in classes_of(app, self.folder(source)))
        drag(app, "dragleave", zone)
        app.wait_for(lambda: "is-drop-target" not in classes_of(app, self.folder(source)),
                     message="the target mark cleared after leaving")
        drag(app, "dragend")

        # From the folder page's list row onto "未分组".
        open_folder_page(app, target)
        app.click(app.find(testid("folder-mode-list")))
        handle = wait_element(app, testid("folder-row", connection_id=moved) + " .row-drag-handle")
        drag(app, "dragstart", handle)
        ungrouped = app.find(testid("sidebar-ungrouped"))
        app.wait_for(lambda: "can-receive-drop" in classes_of(app, testid("sidebar-ungrouped")))
        drag(app, "dragenter", ungrouped)
        drag(app, "dragover", ungrouped)
        app.wait_for(lambda: "松开移入未分组" in text(app, testid("sidebar-ungrouped")))
        self.assertTrue(drag(app, "drop", ungrouped))
        drag(app, "dragend")
        wait_toast(app, "已将「拖我」移动到「未分组」")
        app.wait_for(lambda: card_folder(app, moved) == "ungrouped", message="the card ungrouped")
        wait_gone(app, testid("folder-row", connection_id=moved))

        # An ungrouped connection dropped on "未分组" again does nothing.
        card = app.find(self.card(moved))
        drag(app, "dragstart", card)
        app.wait_for(lambda: "is-dragging-active" in classes_of(app, testid("sidebar")))
        self.assertNotIn("can-receive-drop", classes_of(app, testid("sidebar-ungrouped")))
        self.assertFalse(drag(app, "dragover", app.find(testid("sidebar-ungrouped"))))
        drag(app, "dragend")

    def test_move_by_the_editors_folder(self):
        app = self.app
        first = create_folder(app, "编辑前")
        second = create_folder(app, "编辑后")
        moved = create_connection(app, "换文件夹", "move.example", "u2", "pw", folder=first)
        click_hovered(app, self.card(moved), 'button[title="编辑连接"]')
        wait_element(app, testid("connection-editor"))
        app.click(app.find(testid("editor-folder") + f' option[value="{second}"]'))
        app.click(app.find(testid("editor-save")))
        wait_gone(app, testid("connection-editor"))
        wait_toast(app, "连接「换文件夹」已保存")
        app.wait_for(lambda: card_folder(app, moved) == second,
                     message="the card in the new folder")
        self.assertEqual(saved_secret(moved), "pw")

    def test_duplicate_and_delete_from_the_more_menu(self):
        app = self.app
        folder = create_folder(app, "复制与删除")
        source = create_connection(app, "源主机", "dup.example", "root", "dup-pw", port=2200,
                                   folder=folder)
        open_folder_page(app, folder)
        app.click(app.find(testid("folder-mode-list")))
        row = testid("folder-row", connection_id=source)
        wait_element(app, row)

        app.click(app.find(row + ' [data-testid="folder-row-more"]'))
        menu = wait_element(app, row + ' [role="menu"]')
        self.assertEqual(
            app.script("return [...arguments[0].querySelectorAll('[role=menuitem]')]"
                       ".map(b => b.textContent.trim());", ref(menu)),
            ["复制 SSH 命令", "复制主机地址", "复制连接（含密码）", "删除连接"])
        app.screenshot("connections-more-menu")
        click_text(app, row + ' [role="menuitem"]', "复制连接（含密码）")
        wait_toast(app, "已复制连接「源主机_复制」，已同时复制保存的密码 / 口令")
        rows = lambda: app.script(  # noqa: E731
            "return [...document.querySelectorAll('[data-testid=folder-row]')]"
            ".map(r => r.dataset.connectionId);")
        app.wait_for(lambda: len(rows()) == 2, message="two rows")
        copy = rows()[1]
        self.assertEqual(rows()[0], source)
        self.assertEqual(saved_secret(copy), "dup-pw")
        self.assertIn("源主机_复制", text(app, testid("folder-row", connection_id=copy)))

        # Delete asks first; cancelling keeps the connection.
        copy_row = testid("folder-row", connection_id=copy)
        for answer in ("取消", "删除连接"):
            app.click(app.find(copy_row + ' [data-testid="folder-row-more"]'))
            click_text(app, copy_row + ' [role="menuitem"]', "删除连接")
            wait_element(app, testid("confirm-dialog"))
            # The dialog holds the focus while open, and gives it back to the menu's button.
            app.wait_for(lambda: focus_in(app, testid("confirm-dialog")),
                         message=f"the focus in the dialog (is on {focused(app)})")
            shown = text(app, testid("confirm-dialog"))
            self.assertIn("删除这个 SSH 连接？", shown)
            self.assertIn("确定要删除连接 「源主机_复制」 吗？", shown)
            self.assertEqual(text(app, testid("confirm-dialog") + " .confirm-subtext"),
                             "本机保存的密码和私钥口令会一并移除，此操作无法撤销。已经打开的终端会话不受影响。")
            if answer == "取消":
                app.screenshot("connections-confirm-delete")
                click_text(app, testid("confirm-dialog") + " button", "取消")
                wait_gone(app, testid("confirm-dialog"))
                app.wait_for(lambda: focused(app) == "folder-row-more",
                             message=f"the focus on the menu's button (is on {focused(app)})")
                self.assertTrue(exists(app, copy_row))
            else:
                app.click(app.find(testid("confirm-dialog-confirm")))
                wait_gone(app, testid("confirm-dialog"))
        wait_toast(app, "已删除连接「源主机_复制」")
        wait_gone(app, copy_row)
        self.assertFalse(exists(app, self.card(copy)))
        self.assertIsNone(saved_secret(copy))
        self.assertEqual(saved_secret(source), "dup-pw")

        # Deleting the folder keeps its connections, now ungrouped, and closes its tab.
        click_hovered(app, self.folder(folder) + " .sidebar-folder-row", 'button[title="删除文件夹"]')
        wait_element(app, testid("confirm-dialog"))
        self.assertIn("文件夹中的 SSH 连接不会被删除，它们会移动到「未分组」。",
                      text(app, testid("confirm-dialog")))
        app.click(app.find(testid("confirm-dialog-confirm")))
        wait_toast(app, "已删除文件夹「复制与删除」，其中的连接已移至未分组")
        wait_gone(app, self.folder(folder))
        wait_gone(app, testid("tab", tab_id=f"folder:{folder}"))
        self.assertEqual(card_folder(app, source), "ungrouped")
        self.assertEqual(saved_secret(source), "dup-pw")

    def test_toasts_stack_at_most_four_and_can_be_dismissed(self):
        app = self.app
        refused = "暂不支持参数 -x{}，目前支持 -p、-i、-l 和 user@host"
        # Five refusals within a few milliseconds, through the form's own field and button: typed
        # one by one over WebDriver on a loaded machine, the first would expire (after six
        # seconds) before the fifth came, and the stack would never be full.
        result = app.script_async(TOAST_LOG + FIVE_REFUSALS)
        frames = result["frames"]
        self.assertTrue(all(len(f["list"]) <= 4 for f in frames), frames)
        with_fifth = next(f["list"] for f in frames if refused.format(4) in f["list"])
        self.assertEqual(with_fifth, [refused.format(n) for n in range(1, 5)], frames)
        app.screenshot("connections-error-toasts")

        # Closing the newest removes it alone, before its timer could have.
        app.click(element_of(result["close"]))
        app.wait_for(lambda: refused.format(4) not in toasts_now(app), message="the toast closed")
        frames = app.script(TOAST_LOG + "return log.frames;")
        gone = next(i for i, f in enumerate(frames)
                    if f["at"] > result["at"] and refused.format(4) not in f["list"])
        self.assertLess(frames[gone]["at"] - result["at"], 6000)
        self.assertEqual(frames[gone]["list"],
                         [m for m in frames[gone - 1]["list"] if m != refused.format(4)])
        fill(app, "#quick-connect-input", "")

if __name__ == "__main__":
    unittest.main(verbosity=2)

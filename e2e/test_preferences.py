"""The light theme from the theme menu, and a restart with the same profile that keeps the
preferences (theme, sidebar width, collapsed folders, folder view mode) and the saved data."""

import base64
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from base import AppTestCase  # noqa: E402
from connection_flows import (  # noqa: E402
    click_hovered, click_text, connection_id, create_connection, create_folder, ref,
    saved_secret, testid, wait_element, wait_gone,
)
from terminal_flows import open_theme_menu  # noqa: E402
from webdriver import App  # noqa: E402

BRIGHTNESS = """
const img = new Image();
img.src = 'data:image/png;base64,' + arguments[0];
await img.decode();
const canvas = document.createElement('canvas');
canvas.width = img.width; canvas.height = img.height;
const g = canvas.getContext('2d');
g.drawImage(img, 0, 0);
const d = g.getImageData(0, 0, img.width, img.height).data;
let sum = 0, n = 0;
for (let i = 0; i < d.length; i += 4 * 7) { sum += 0.2126 * d[i] + 0.7152 * d[i + 1] + 0.0722 * d[i + 2]; n++; }
return sum / n / 255;
"""


def luminance(rgb):
    parts = [float(p) for p in rgb[rgb.index("(") + 1:rgb.index(")")].split(",")[:3]]
    return (0.2126 * parts[0] + 0.7152 * parts[1] + 0.0722 * parts[2]) / 255


class PreferencesSurviveRestart(AppTestCase):
    profile_name = "preferences"

    def brightness(self, name):
        """Mean brightness (0 to 1) of a screenshot kept under that name."""
        with open(self.app.screenshot(name), "rb") as f:
            png = base64.b64encode(f.read()).decode()
        return self.app.script_async(BRIGHTNESS, png)

    def page_state(self):
        return self.app.script(
            "const css = getComputedStyle(document.body);"
            "return {theme: document.documentElement.dataset.theme,"
            " meta: document.querySelector('meta[name=theme-color]').content,"
            " background: css.backgroundColor, color: css.color,"
            " stored: localStorage.getItem('vaxel.theme'),"
            " width: document.querySelector('[data-testid=app-shell]').style.getPropertyValue('--sidebar-width'),"
            " storedWidth: localStorage.getItem('vaxel.sidebarWidth.v1'),"
            " collapsed: localStorage.getItem('vaxel.collapsedFolders'),"
            " mode: localStorage.getItem('vaxel.sshViewMode')};")

    def test_light_theme_and_preferences_survive_a_restart(self):
        app = self.app
        folder = create_folder(app, "收起的文件夹")
        kept = create_connection(app, "重启后仍在", "keep.example", "keeper", "keep-pw", folder=folder)
        dark = self.page_state()
        self.assertEqual(dark["theme"], "dark")
        dark_brightness = self.brightness("theme-dark")

        # A long press of the theme button opens the theme menu.
        open_theme_menu(app)
        click_text(app, testid("theme-quick-menu") + " .theme-choice", "亮色")
        app.wait_for(lambda: self.page_state()["theme"] == "light", message="the light theme")
        light = self.page_state()
        self.assertEqual(light["stored"], "light")
        self.assertNotEqual(light["meta"], "#0a0d13")
        self.assertGreater(luminance(light["background"]), 0.8, light)
        self.assertLess(luminance(dark["background"]), 0.2, dark)
        self.assertLess(luminance(light["color"]), 0.4, light)  # dark text on the light page
        app.send_keys(app.find(testid("sidebar-search")), "\ue00c")  # Escape closes the menu
        wait_gone(app, testid("theme-quick-menu"))
        # The colours change with a short transition: wait for the painted window to follow.
        shots = []
        self.app.wait_for(lambda: shots.append(self.brightness("theme-light")) or shots[-1] > 0.75,
                          timeout=10, interval=0.3, message="a light window")
        self.assertGreater(shots[-1], 0.75)
        self.assertLess(dark_brightness, 0.25)

        # Folder page in list mode; clicking the folder's name also collapses it in the sidebar.
        row = testid("sidebar-folder", folder_id=folder)
        app.click(app.find(row + ' [data-testid="sidebar-folder-name"]'))
        wait_element(app, testid("folder-view", folder_id=folder))
        app.wait_for(lambda: app.script(
            "return document.querySelector(arguments[0] + ' .folder-toggle').ariaExpanded;", row)
            == "false", message="the folder collapsed")
        app.click(app.find(testid("folder-mode-list")))
        wait_element(app, testid("folder-table"))

        # Widen the sidebar by dragging its handle.
        before = int(self.page_state()["width"].rstrip("px"))
        handle = app.find(".sidebar-resize-handle")
        app.perform_actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                              "actions": [{"type": "pointerMove", "duration": 0, "origin": ref(handle),
                                           "x": 0, "y": 0},
                                          {"type": "pointerDown", "button": 0},
                                          {"type": "pointerMove", "duration": 100, "origin": "pointer",
                                           "x": 60, "y": 0},
                                          {"type": "pointerUp", "button": 0}]}])
        app.wait_for(lambda: self.page_state()["storedWidth"] == str(before + 60),
                     message=f"the sidebar width {before + 60} stored ({self.page_state()})")
        saved = self.page_state()
        self.assertEqual(saved["width"], f"{before + 60}px")
        self.assertEqual(saved["mode"], "list")
        self.assertIn(folder, saved["collapsed"])

        type(self).app.close()
        type(self).app = app = App(self.profile)

        # The start-up script paints the first frame light; the root then sets the rest.
        self.assertEqual(self.page_state()["theme"], "light")
        app.wait_for(lambda: self.page_state()["meta"] == saved["meta"], message="the theme colour")
        restarted = self.page_state()
        for key in ("theme", "stored", "width", "storedWidth", "collapsed", "mode", "meta"):
            self.assertEqual(restarted[key], saved[key], key)
        # Tabs are not kept: only the home tab, active.
        self.assertEqual(app.script(
            "return [...document.querySelectorAll('[data-testid=tab]')].map(t => t.dataset.tabId);"),
            ["home"])
        wait_element(app, testid("home-page"))
        app.wait_for(lambda: app.script(
            "return document.querySelector(arguments[0] + ' .folder-toggle')?.ariaExpanded;", row)
            == "false", message="the folder still collapsed")
        self.assertEqual(app.script(
            "return document.querySelectorAll(arguments[0] + ' [data-testid=sidebar-card]').length;",
            row), 0)
        app.screenshot("restart-light")

        # The saved data and the password came back too.
        app.click(app.find(row + ' [data-testid="sidebar-folder-name"]'))  # expands it again
        wait_element(app, testid("folder-table"))
        self.assertEqual(connection_id(app, "重启后仍在"), kept)
        self.assertEqual(saved_secret(kept), "keep-pw")
        wait_element(app, testid("folder-row", connection_id=kept))
        click_hovered(app, testid("sidebar-card", connection_id=kept), 'button[title="编辑连接"]')
        wait_element(app, testid("connection-editor"))
        self.assertEqual(app.script(
            "return document.querySelector('[data-testid=editor-password]').placeholder;"),
            "已安全保存，留空则保持不变")


if __name__ == "__main__":
    unittest.main(verbosity=2)

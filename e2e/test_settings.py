"""Themes, the settings dialog, the window icon's face, the background image and reduced motion,
in the real window. The window's own properties are read from the X server with xprop."""

import os
import signal
import struct
import subprocess
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from base import AppTestCase  # noqa: E402
from desktop import PrivateDisplay, app_pid, main_window  # noqa: E402
from connection_flows import (  # noqa: E402
    ESCAPE, exists, ref, testid, text, wait_element, wait_gone, wait_toast,
)
from webdriver import BUILD, App, Profile  # noqa: E402

LEFT = "\ue012"
FACES_DIR = os.path.join(BUILD, "generated", "faces")

# Every error the page reports from here on is kept, so a test can fail on it.
WATCH_ERRORS = """
if (!window.__e2eErrors) {
    window.__e2eErrors = [];
    addEventListener('error', e => window.__e2eErrors.push('error: ' + e.message));
    addEventListener('unhandledrejection', e => window.__e2eErrors.push('rejection: ' + e.reason));
    const original = console.error.bind(console);
    console.error = (...args) => { window.__e2eErrors.push(args.map(String).join(' ')); original(...args); };
}
return null;
"""


# Visible elements with a dark, mostly opaque background (the palette swatches show presets).
DARK_BOXES = """
const out = [];
for (const el of document.querySelectorAll('body *')) {
  if (el.closest('.palette-swatch')) continue;  // a preset's own background
  const r = el.getBoundingClientRect();
  if (r.width < 4 || r.height < 4) continue;
  const cs = getComputedStyle(el);
  if (cs.visibility === 'hidden' || cs.display === 'none') continue;
  const m = cs.backgroundColor.match(/rgba?\(([^)]+)\)/);
  if (!m) continue;
  const [r0, g0, b0, a = 1] = m[1].split(',').map(Number);
  if (a < 0.5) continue;
  const lum = (0.2126 * r0 + 0.7152 * g0 + 0.0722 * b0) / 255;
  if (lum < 0.35) out.push([el.tagName.toLowerCase() + '.' + [...el.classList].join('.'), cs.backgroundColor, Math.round(r.width) + 'x' + Math.round(r.height)]);
}
return out;
"""


def xprop(window, *args):
    return subprocess.run(["xprop", "-id", window, *args], capture_output=True, text=True,
                          timeout=20).stdout


def window_icon(window):
    """_NET_WM_ICON as (width, height, ARGB cardinals) of its first image."""
    out = xprop(window, "-notype", "32c", "_NET_WM_ICON")
    if "=" not in out:
        return None
    values = [int(v) for v in out.split("=", 1)[1].replace("\n", " ").split(",") if v.strip()]
    width, height = values[0], values[1]
    return width, height, values[2:2 + width * height]


def window_variant(window):
    """The window's GTK theme variant: "dark" while it prefers the dark theme, else ""."""
    out = xprop(window, "_GTK_THEME_VARIANT")
    return out.split("=", 1)[1].strip().strip('"') if "=" in out else ""


def png_argb(path):
    """The pixels of one of the build's face PNGs (8-bit RGBA, unfiltered rows) as ARGB."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    pixels = []
    for y in range(height):
        row = raw[y * (width * 4 + 1) + 1:(y + 1) * (width * 4 + 1)]
        for x in range(width):
            r, g, b, a = row[x * 4:x * 4 + 4]
            pixels.append(a << 24 | r << 16 | g << 8 | b)
    return width, height, pixels


def write_png(path, width, height):
    """A plain RGB gradient, big enough to need downscaling."""
    row = bytes(((x * 255 // width) if c == 0 else (c * 60 + x % 7)) for x in range(width) for c in range(3))
    raw = b"".join(b"\x00" + row for _ in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def page_theme(app):
    return app.script(
        "return {theme: document.documentElement.dataset.theme,"
        " scheme: document.documentElement.style.colorScheme,"
        " meta: document.querySelector('meta[name=theme-color]').content,"
        " stored: localStorage.getItem('vaxel.theme')};")


def mouse(app, element, *steps):
    app.perform_actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                          "actions": [{"type": "pointerMove", "duration": 0, "origin": ref(element),
                                       "x": 0, "y": 0}, *steps]}])


def open_button_lit(dialog):
    """Whether the file dialog's bottom-right button (open) shows its enabled, bright label."""
    shot = subprocess.run(["import", "-window", dialog, "png:-"], capture_output=True, timeout=20).stdout
    brightest = subprocess.run(
        ["convert", "png:-", "-gravity", "SouthEast", "-crop", "90x45+0+0", "+repage",
         "-colorspace", "Gray", "-format", "%[fx:maxima]", "info:"],
        input=shot, capture_output=True, timeout=20).stdout
    return bool(brightest) and float(brightest) > 0.8


def scrolled_to(app, css):
    """The element, scrolled to the middle of the settings' scrolling body."""
    element = app.find(css)
    app.script("arguments[0].scrollIntoView({block: 'center'}); return null;", ref(element))
    return element


def click_in_view(app, css):
    app.click(scrolled_to(app, css))


def right_click(app, window, element):
    """A real right click from the X server, so the web view would show its own menu."""
    x, y = app.script("const r = arguments[0].getBoundingClientRect();"
                      " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];",
                      ref(element))
    # The pointer goes back where it was, so it hovers over nothing it did not before. (xdotool's
    # own "restore" keeps no position after a move relative to a window.)
    where = dict(line.split("=", 1) for line in subprocess.run(
        ["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True, check=True,
        timeout=20).stdout.split())
    subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "3",
                    "mousemove", where["X"], where["Y"]], check=True, timeout=20)


class SettingsTestCase(AppTestCase):
    def setUp(self):
        self.app.script(WATCH_ERRORS)

    def tearDown(self):
        errors = self.app.script("return window.__e2eErrors || [];")
        self.app.script("window.__e2eErrors = [];"
                        "document.querySelector('[data-testid=settings-close]')?.click(); return null;")
        self.assertEqual(errors, [], "the page reported errors")

    def open_settings(self):
        self.app.click(self.app.find(testid("tab-bar-settings")))
        return wait_element(self.app, testid("settings-modal"))


class ThemeButton(SettingsTestCase):
    profile_name = "settings-theme"

    def test_click_toggles_while_long_press_and_right_click_open_the_menu(self):
        app = self.app
        button = app.find(testid("tab-bar-theme"))
        window = main_window(app)
        self.assertEqual(window_variant(window), "dark")
        self.assertEqual(page_theme(app)["theme"], "dark")

        app.click(button)
        app.wait_for(lambda: page_theme(app)["theme"] == "light", message="the light theme")
        self.assertEqual(page_theme(app), {"theme": "light", "scheme": "light", "meta": "#f3f6fa",
                                           "stored": "light"})
        app.wait_for(lambda: window_variant(window) == "", message="the window's light theme")
        self.assertFalse(exists(app, testid("theme-quick-menu")))

        app.click(button)
        app.wait_for(lambda: page_theme(app)["theme"] == "dark", message="the dark theme again")
        self.assertEqual(page_theme(app)["meta"], "#0a0d13")
        app.wait_for(lambda: window_variant(window) == "dark", message="the window's dark theme")

        # A long press opens the menu; the click that ends it does not toggle.
        mouse(app, button, {"type": "pointerDown", "button": 0}, {"type": "pause", "duration": 800},
              {"type": "pointerUp", "button": 0})
        wait_element(app, testid("theme-quick-menu"))
        self.assertEqual(page_theme(app)["theme"], "dark")
        self.assertEqual(app.script(
            "return document.querySelector('[data-testid=tab-bar-theme]').getAttribute('aria-expanded');"),
            "true")
        app.send_keys(button, ESCAPE)
        wait_gone(app, testid("theme-quick-menu"))

        # A press that moves off the button before the menu opens and is released there
        # neither opens it nor toggles; one that strays off and comes back is a click.
        mouse(app, button, {"type": "pointerDown", "button": 0}, {"type": "pause", "duration": 150},
              {"type": "pointerMove", "duration": 100, "origin": ref(button), "x": -160, "y": 40},
              {"type": "pause", "duration": 800}, {"type": "pointerUp", "button": 0})
        self.assertFalse(exists(app, testid("theme-quick-menu")))
        self.assertEqual(page_theme(app)["theme"], "dark")
        mouse(app, button, {"type": "pointerDown", "button": 0}, {"type": "pause", "duration": 150},
              {"type": "pointerMove", "duration": 100, "origin": ref(button), "x": -160, "y": 40},
              {"type": "pointerMove", "duration": 100, "origin": ref(button), "x": 0, "y": 0},
              {"type": "pause", "duration": 800}, {"type": "pointerUp", "button": 0})
        app.wait_for(lambda: page_theme(app)["theme"] == "light", message="the light theme")
        self.assertFalse(exists(app, testid("theme-quick-menu")))
        app.click(button)
        app.wait_for(lambda: page_theme(app)["theme"] == "dark", message="the dark theme again")

        # A right click opens it too, and the page keeps the system menu away.
        app.script("window.__menuPrevented = null; addEventListener('contextmenu',"
                   " e => { window.__menuPrevented = e.defaultPrevented; }, {once: true}); return null;")
        right_click(app, window, button)
        wait_element(app, testid("theme-quick-menu"))
        self.assertIs(app.script("return window.__menuPrevented;"), True)
        self.assertEqual(page_theme(app)["theme"], "dark")

        # A click on the button while the menu is open only closes it.
        app.click(button)
        wait_gone(app, testid("theme-quick-menu"))
        self.assertEqual(page_theme(app)["theme"], "dark")

    def test_no_dark_boxes_in_the_light_theme(self):
        app = self.app
        app.click(app.find(testid("tab-bar-theme")))
        app.wait_for(lambda: page_theme(app)["theme"] == "light", message="the light theme")
        views = [
            ("home", lambda: None),
            ("quick-menu", lambda: right_click(app, main_window(app), app.find(testid("tab-bar-theme")))),
            ("editor", lambda: app.click(app.find(testid("tab-bar-new")))),
            ("settings", lambda: self.open_settings()),
        ]
        for name, show in views:
            with self.subTest(name):
                app.send_keys(app.find("body"), ESCAPE)
                show()
                # The colours change with a short transition; a settled page has no dark box.
                app.wait_for(lambda: app.script(DARK_BOXES) == [], timeout=5,
                             message=f"no dark boxes in {name}: {app.script(DARK_BOXES)}")
                app.screenshot(f"theme-light-{name}")
        app.send_keys(app.find("body"), ESCAPE)
        app.click(app.find(testid("tab-bar-theme")))
        app.wait_for(lambda: page_theme(app)["theme"] == "dark", message="the dark theme")

    def test_light_theme_survives_a_restart_with_a_light_first_frame(self):
        app = self.app
        app.click(app.find(testid("tab-bar-theme")))
        app.wait_for(lambda: page_theme(app)["stored"] == "light", message="the stored light theme")
        type(self).app.close()
        type(self).app = app = App(self.profile)
        app.script(WATCH_ERRORS)
        # The start-up script set the theme before the application's code ran.
        self.assertEqual(app.script("return document.documentElement.dataset.theme;"), "light")
        self.assertEqual(app.script(
            "return getComputedStyle(document.body).backgroundColor;"), "rgb(243, 246, 250)")
        app.wait_for(lambda: page_theme(app) == {"theme": "light", "scheme": "light",
                                                 "meta": "#f3f6fa", "stored": "light"},
                     message="the light theme applied")
        app.wait_for(lambda: window_variant(main_window(app)) == "", message="the window's light theme")
        # Back to dark for the other tests of this class.
        app.click(app.find(testid("tab-bar-theme")))
        app.wait_for(lambda: page_theme(app)["theme"] == "dark", message="the dark theme")


class SettingsDialog(SettingsTestCase):
    profile_name = "settings-dialog"

    def heading(self):
        return text(self.app, "#settings-heading")

    def test_tabs_and_escape(self):
        app = self.app
        self.open_settings()
        self.assertEqual(self.heading(), "外观与终端")
        self.assertEqual(app.script(
            "return [...document.querySelectorAll('.settings-nav-item')].map(i => i.getAttribute('aria-current'));"),
            ["page", None, None])
        # Each tab with the mark of its content.
        cases = [("backup", "备份与恢复", "按天加密滚动备份到本机；增删 SSH 连接时也会自动刷新今天的备份",
                  "backup-settings-tab"),
                 ("ai", "AI 助手", "接入兼容 OpenAI 接口的大模型，在终端侧边栏对话与执行命令", "ai-settings-form"),
                 ("appearance", "外观与终端", "切换应用明暗主题、终端配色与输出高亮", "settings-icon-card")]
        for tab, heading, sub, content in cases:
            with self.subTest(tab):
                app.click(app.find(testid(f"settings-nav-{tab}")))
                app.wait_for(lambda: self.heading() == heading, message=heading)
                self.assertEqual(text(app, ".settings-content-header p"), sub)
                wait_element(app, f"[data-testid=settings-tab-{tab}] {testid(content)}")
                self.assertEqual(app.script(
                    "return document.querySelector('[aria-current=page]').dataset.testid;"),
                    f"settings-nav-{tab}")
        # Escape is taken at the window before the element with the focus sees it.
        app.click(app.find(testid("settings-nav-ai")))
        app.script("window.__inner = 0; document.querySelector('[data-testid=settings-nav-ai]')"
                   ".addEventListener('keydown', () => { window.__inner += 1; }); return null;")
        app.send_keys(app.find(testid("settings-nav-ai")), ESCAPE)
        wait_gone(app, testid("settings-modal"))
        self.assertEqual(app.script("return window.__inner;"), 0)
        # It opens on the appearance tab again; a press on the backdrop closes it.
        self.open_settings()
        self.assertEqual(self.heading(), "外观与终端")
        app.script("const b = document.querySelector('.settings-backdrop');"
                   "b.dispatchEvent(new MouseEvent('mousedown', {bubbles: true})); return null;")
        wait_gone(app, testid("settings-modal"))
        self.open_settings()
        app.click(app.find(testid("settings-close")))
        wait_gone(app, testid("settings-modal"))

    def test_choosing_a_face_changes_the_window_icon(self):
        app = self.app
        window = main_window(app)
        app.wait_for(lambda: window_icon(window) == png_argb(os.path.join(FACES_DIR, "love.png")),
                     message="the default face on the window")
        self.open_settings()
        choices = app.script(
            "return [...document.querySelectorAll('[data-testid=settings-icon-choice]')].map(c =>"
            " [c.dataset.mood, c.getAttribute('aria-label'), c.getAttribute('aria-checked')]);")
        self.assertEqual([c[0] for c in choices],
                         ["love", "happy", "cat", "wink", "wow", "idle", "confused", "sleepy", "error"])
        self.assertEqual(choices[0], ["love", "默认图标：心动", "true"])
        click_in_view(app, testid("settings-icon-choice", mood="error"))
        expected = png_argb(os.path.join(FACES_DIR, "error.png"))
        app.wait_for(lambda: window_icon(window) == expected, message="the error face on the window")
        self.assertEqual(expected[:2], (128, 128))
        self.assertEqual(app.script("return localStorage.getItem('vaxel.defaultAppIcon');"), "error")
        self.assertIn("当前：报错", text(app, testid("settings-icon-card")))
        self.assertEqual(app.script(
            "return document.querySelector('.sidebar img.tty-face')?.dataset.mood;"), "error")
        # The page's face shows the same picture: its title names the mood and its glyph.
        svg = app.script_async(
            "const img = document.querySelector('[data-testid=settings-icon-choice][data-mood=error] img');"
            "return await (await fetch(img.src)).text();")
        self.assertIn("<title>报错 &gt;_×</title>", svg)
        click_in_view(app, testid("settings-icon-choice", mood="love"))
        app.wait_for(lambda: window_icon(window)[2] == png_argb(os.path.join(FACES_DIR, "love.png"))[2],
                     message="the love face back on the window")


class BackgroundImage(SettingsTestCase):
    profile_name = "settings-background"

    def choose_file(self, path):
        """Answers the open-file dialog by typing the path into it."""
        app = self.app
        click_in_view(app, testid("background-choose"))
        dialog = subprocess.run(
            ["xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid", str(app_pid(app)),
             "--name", "^选择全局背景图片$"], capture_output=True, text=True, timeout=30).stdout.split()[0]
        # GTK ignores sent key events: the dialog takes the focus and the keys come as input.
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=True, timeout=20)
        subprocess.run(["xdotool", "key", "ctrl+l"], check=True, timeout=20)
        subprocess.run(["xdotool", "type", "--delay", "5", path], check=True, timeout=60)
        # The dialog looks the typed file up before it accepts it: its open button lights up.
        app.wait_for(lambda: open_button_lit(dialog), message="the dialog's open button enabled")
        subprocess.run(["xdotool", "key", "Return"], check=True, timeout=20)

    def stored(self):
        return self.app.script(
            "return {image: localStorage.getItem('vaxel.appBackground.image.v1'),"
            " options: JSON.parse(localStorage.getItem('vaxel.appBackground.options.v1'))};")

    def test_a_large_png_is_stored_downscaled_as_webp_and_removed(self):
        app = self.app
        path = os.path.join(self.profile.root, "big.png")
        write_png(path, 4000, 1000)
        self.open_settings()
        self.assertEqual(text(app, testid("background-status")), "未设置 · 可选用本地图片作为整个软件的背景")
        # Opacity 61 before any image: the options are kept on their own.
        app.send_keys(scrolled_to(app, testid("background-opacity")), LEFT)
        app.wait_for(lambda: self.stored()["options"] == {"opacity": 61, "blur": 0, "dim": 45, "fit": "cover"},
                     message="the changed opacity stored")

        self.choose_file(path)
        wait_toast(app, "已设置全局背景：big.png")
        image = app.script("return JSON.parse(localStorage.getItem('vaxel.appBackground.image.v1'));")
        self.assertEqual(image["fileName"], "big.png")
        # WebP where this web view's canvas can encode it, else JPEG.
        encodes_webp = app.script("const c = document.createElement('canvas'); c.width = c.height = 2;"
                                  " return c.toDataURL('image/webp', 0.86).startsWith('data:image/webp');")
        kind = "webp" if encodes_webp else "jpeg"
        self.assertTrue(image["dataUrl"].startswith(f"data:image/{kind};base64,"), image["dataUrl"][:40])
        size = app.script_async(
            "const img = new Image(); img.src = arguments[0]; await img.decode();"
            " return [img.naturalWidth, img.naturalHeight];", image["dataUrl"])
        self.assertEqual(size, [2400, 600])
        self.assertLess(len(image["dataUrl"]), os.path.getsize(path))
        self.assertEqual(text(app, testid("background-status")), "已设置 · big.png")
        layer = app.script(
            "const img = document.querySelector('.app-background img');"
            "return {shell: document.querySelector('[data-testid=app-shell]').classList.contains('has-app-background'),"
            " src: img && img.src.slice(0, 23), opacity: img && img.style.opacity, fit: img && img.style.objectFit,"
            " preview: !!document.querySelector('img[alt=全局背景图片预览]')};")
        self.assertEqual(layer, {"shell": True, "src": f"data:image/{kind};base64,"[:23], "opacity": "0.61",
                                 "fit": "cover", "preview": True})
        app.screenshot("settings-background-dark")

        click_in_view(app, testid("background-clear"))
        wait_toast(app, "已移除全局背景图片", tone="info")
        self.assertIsNone(self.stored()["image"])
        self.assertEqual(self.stored()["options"]["opacity"], 61)
        self.assertFalse(exists(app, ".app-background"))
        self.assertEqual(text(app, testid("background-status")), "未设置 · 可选用本地图片作为整个软件的背景")

    def test_a_tampered_stored_image_is_not_shown(self):
        app = self.app
        tampered = {"dataUrl": "data:image/png;base64,AAAAAAAAAAAAAAAA\"); background: url(\"x", "fileName": "x"}
        app.script("localStorage.setItem('vaxel.appBackground.image.v1', JSON.stringify(arguments[0]));"
                   " window.__before = true; location.reload(); return null;", tampered)
        app.wait_for(lambda: app.script(
            "return !window.__before && document.readyState === 'complete'"
            " && document.getElementById('root').childElementCount > 0;"), message="the page to load again")
        app.script(WATCH_ERRORS)
        # The value passes the store's prefix test, so a background is set, but it is never shown.
        wait_element(app, ".app-background")
        shown = app.script("const img = document.querySelector('.app-background img');"
                           " return img ? img.src.slice(0, 60) : null;")
        self.assertIsNone(shown)
        app.script("localStorage.removeItem('vaxel.appBackground.image.v1'); return null;")


class ReducedMotion(unittest.TestCase):
    """GTK's animations switched off: the page is asked for reduced motion."""

    def test_faces_are_still_and_motion_is_cut(self):
        profile = Profile("settings-motion")
        gtk = os.path.join(profile.env["XDG_CONFIG_HOME"], "gtk-3.0")
        os.makedirs(gtk)
        with open(os.path.join(gtk, "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-enable-animations=false\n")
        app = App(profile)
        try:
            app.script(WATCH_ERRORS)
            self.assertTrue(app.script("return matchMedia('(prefers-reduced-motion: reduce)').matches;"))
            app.click(app.find(testid("tab-bar-settings")))
            wait_element(app, testid("settings-modal"))
            faces = app.script_async(
                "const faces = [...document.querySelectorAll('img.tty-face')];"
                "const svgs = await Promise.all(faces.map(async f => (await fetch(f.src)).text()));"
                "return faces.map((f, i) => [f.dataset.motion, /<set\\b/.test(svgs[i])]);")
            self.assertGreaterEqual(len(faces), 10)
            self.assertEqual({tuple(f) for f in faces}, {("still", False)})
            duration = app.script("return getComputedStyle(document.querySelector('.settings-modal')).animationDuration;")
            self.assertIn(duration, ("1e-05s", "0.00001s"))
            self.assertEqual(app.script("return window.__e2eErrors;"), [])
        finally:
            app.close()
            profile.cleanup()

    def test_turning_the_request_on_and_off_switches_the_faces_live(self):
        """GTK's settings change while the app runs, through an XSETTINGS manager of our own."""
        profile = Profile("settings-motion-live")
        conf = os.path.join(profile.root, "xsettingsd.conf")
        # A display of its own: the manager's settings reach every window on its display.
        display = PrivateDisplay()
        app = App(profile, extra_env=display.env())
        manager = None
        try:
            app.script(WATCH_ERRORS)
            self.assertEqual(sidebar_face(app), ["animated", True])
            with open(conf, "w") as f:
                f.write("Gtk/EnableAnimations 0\n")
            manager = subprocess.Popen(["xsettingsd", "-c", conf], env={**os.environ, **display.env()},
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            app.wait_for(lambda: sidebar_face(app) == ["still", False], message="a still face")
            with open(conf, "w") as f:
                f.write("Gtk/EnableAnimations 1\n")
            manager.send_signal(signal.SIGHUP)
            app.wait_for(lambda: sidebar_face(app) == ["animated", True], message="a moving face again")
            self.assertEqual(app.script("return window.__e2eErrors;"), [])
        finally:
            if manager:
                manager.terminate()
                manager.wait(timeout=10)
            app.close()
            display.close()
            profile.cleanup()


def sidebar_face(app):
    """The sidebar brand's face: its motion and whether its picture animates."""
    return app.script_async(
        "const f = document.querySelector('.sidebar img.tty-face');"
        "return [f.dataset.motion, /<set\\b/.test(await (await fetch(f.src)).text())];")

if __name__ == "__main__":
    unittest.main(verbosity=2)

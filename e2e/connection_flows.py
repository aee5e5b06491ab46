"""User actions of the connection manager shared by the end-to-end tests: filling the dialogs,
waiting for toasts, synthetic drag and drop, and reading the Secret Service."""

import subprocess

from webdriver import TOAST_LOG, ref

# W3C key codes. Modifiers are avoided: WebKitWebDriver keeps them held past NULL.
END = "\ue010"
BACKSPACE = "\ue003"
ENTER = "\ue007"
ESCAPE = "\ue00c"
SECRET_SERVICE = "vod.ezuvodez.avoriru"


def element_of(value):
    return next(iter(value.values())) if isinstance(value, dict) and value else None


def testid(name, **attrs):
    css = f'[data-testid="{name}"]'
    for key, value in attrs.items():
        css += f'[data-{key.replace("_", "-")}="{value}"]'
    return css


def exists(app, css):
    return app.script("return document.querySelector(arguments[0]) !== null;", css)


def wait_gone(app, css, message=None):
    app.wait_for(lambda: not exists(app, css), message=message or f"{css} to go away")


def wait_element(app, css, message=None):
    return app.wait_for(lambda: exists(app, css) and app.find(css), message=message or css)


def find_by_text(app, css, text, within=None):
    """The first element matching css whose trimmed text is exactly text."""
    value = app.script(
        "const [css, text, root] = arguments;"
        "return [...(root || document).querySelectorAll(css)]"
        ".find(e => e.textContent.trim() === text) || null;",
        css, text, ref(within) if within else None,
    )
    return element_of(value)


def click_text(app, css, text, within=None):
    element = app.wait_for(lambda: find_by_text(app, css, text, within),
                           message=f"{css} with the text {text}")
    app.click(element)


def fill(app, css, text):
    """Replaces a field's text by typing, as a user would (React sees every key)."""
    element = app.find(css)
    old = app.script("return arguments[0].value;", ref(element))
    app.send_keys(element, END + BACKSPACE * len(old) + text)
    return element


def text(app, css):
    """An element's text with runs of white space made single."""
    return app.script(
        "const e = document.querySelector(arguments[0]);"
        "return e ? e.textContent.replace(/\\s+/g, ' ').trim() : null;", css)


def hover(app, css):
    """Moves the mouse over an element (the sidebar shows some actions only on hover)."""
    app.perform_actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                          "actions": [{"type": "pointerMove", "duration": 0,
                                       "origin": ref(app.find(css)), "x": 0, "y": 0}]}])


def click_hovered(app, container, button):
    css = f"{container} {button}"

    def shown():
        # Hovered again on each try: the hover takes effect a frame later on a loaded machine,
        # and a layout change under the pointer (a toast, a list update) can end it.
        hover(app, container)
        return app.script("const b = document.querySelector(arguments[0]);"
                          " return !!b && b.getClientRects().length > 0;", css)
    app.wait_for(shown, message=f"{css} shown on hover")
    app.click(app.find(css))


def focus_in(app, css):
    """Whether the element with the focus is (inside) the element the selector names."""
    return app.script("const a = document.activeElement, e = document.querySelector(arguments[0]);"
                      "return !!a && !!e && a !== document.body && e.contains(a);", css)


def focused(app):
    """What has the focus: its test id, else its tag name ("BODY" for none)."""
    return app.script("const a = document.activeElement;"
                      "return !a ? null : a.dataset.testid || a.tagName;")


def value_of(app, css):
    return app.script("return document.querySelector(arguments[0]).value;", css)


def toasts(app):
    return app.script(
        "return [...document.querySelectorAll('[data-testid=toast]')].map(t =>"
        " ({tone: t.dataset.tone, message: t.querySelector('.toast-message').textContent}));"
    )


def take_toast(app, message, tone="success"):
    """The first toast with this text and tone that the page has shown and no wait has taken
    yet, marked as taken; None when there is none."""
    return app.script(TOAST_LOG + """
const e = log.added.find(e => !e.taken && e.message === arguments[0] && e.tone === arguments[1]);
if (e) e.taken = true;
return e || null;""", message, tone)


def shown_toasts(app):
    return app.script(TOAST_LOG + "return log.added.map(e => `${e.tone}: ${e.message}`);")


def wait_toast(app, message, tone="success"):
    """Waits until the page has shown this toast, even if it has expired since."""
    app.wait_for(lambda: take_toast(app, message, tone),
                 message=f"{tone} toast {message!r} (shown: {shown_toasts(app)})")


def dialog_error(app):
    return app.script(
        "const e = document.querySelector('[data-testid=dialog-error] > span:last-child');"
        "return e ? e.textContent.trim() : null;"
    )


def create_folder(app, name):
    app.click(app.find(testid("sidebar-new-folder")))
    wait_element(app, testid("folder-dialog"))
    app.send_keys(app.find(testid("folder-name-input")), name)
    app.click(app.find(testid("folder-dialog-submit")))
    wait_gone(app, testid("folder-dialog"))
    wait_toast(app, f"文件夹「{name}」已创建")
    return folder_id(app, name)


def folder_id(app, name):
    return app.wait_for(lambda: app.script(
        "const f = [...document.querySelectorAll('[data-testid=sidebar-folder]')]"
        ".find(f => f.querySelector('.folder-name').textContent === arguments[0]);"
        "return f ? f.dataset.folderId : null;", name), message=f"folder {name} in the sidebar")


def fill_editor(app, name="", host="", port=None, username="", password=None, folder=None):
    if name:
        fill(app, testid("editor-name"), name)
    fill(app, testid("editor-host"), host)
    if port is not None:
        fill(app, testid("editor-port"), str(port))
    fill(app, testid("editor-username"), username)
    if folder is not None:
        choose_folder(app, folder)
    if password is not None:
        fill(app, testid("editor-password"), password)


def choose_folder(app, folder):
    """Picks the editor's folder by clicking its option; "" is ungrouped."""
    app.click(app.find(testid("editor-folder") + f' option[value="{folder}"]'))
    app.wait_for(lambda: value_of(app, testid("editor-folder")) == folder,
                 message=f"folder {folder} chosen in the editor")


def create_connection(app, name, host, username, password, port=None, folder=None, opener=None):
    """Creates a password connection with "仅保存"; returns its id."""
    app.click(app.find(opener or testid("sidebar-new-connection")))
    wait_element(app, testid("connection-editor"))
    fill_editor(app, name, host, port, username, password, folder)
    app.click(app.find(testid("editor-save")))
    wait_gone(app, testid("connection-editor"))
    wait_toast(app, f"连接「{name}」已保存")
    return connection_id(app, name)


def connection_id(app, name):
    return app.wait_for(lambda: app.script(
        "const c = [...document.querySelectorAll('[data-testid=sidebar-card]')]"
        ".find(c => c.querySelector('.sidebar-card-name').textContent === arguments[0]);"
        "return c ? c.dataset.connectionId : null;", name), message=f"card {name} in the sidebar")


def card_folder(app, connection):
    """Where the sidebar shows a card: a folder id, "ungrouped", or None."""
    return app.script(
        "const c = document.querySelector(`[data-testid=sidebar-card][data-connection-id='${arguments[0]}']`);"
        "if (!c) return null;"
        "const f = c.closest('[data-testid=sidebar-folder]');"
        "if (f) return f.dataset.folderId;"
        "return c.closest('[data-testid=sidebar-ungrouped]') ? 'ungrouped' : null;", connection)


def open_folder_page(app, folder):
    """Opens a folder's tab from its sidebar row, leaving the folder expanded."""
    row = testid("sidebar-folder", folder_id=folder)
    app.click(app.find(row + ' [data-testid="sidebar-folder-name"]'))
    wait_element(app, testid("folder-view", folder_id=folder))
    expanded = app.script(
        "return document.querySelector(arguments[0] + ' .folder-toggle').getAttribute('aria-expanded');",
        row)
    if expanded != "true":
        app.click(app.find(row + " .folder-toggle"))


def drag(app, event_type, element=None):
    """Dispatches one HTML5 drag event at the element's centre, as WebKitGTK does: without a
    relatedTarget. dragend goes to the drag's source node, even when React has replaced it.
    Returns whether a handler accepted the event (called preventDefault)."""
    return app.script(
        "let [el, type] = arguments;"
        "if (type === 'dragstart') { window.__e2eDrag = new DataTransfer(); window.__e2eSource = el; }"
        "if (type === 'dragend') el = window.__e2eSource;"
        "const r = el.getBoundingClientRect();"
        "const ev = new DragEvent(type, {bubbles: true, cancelable: true, composed: true,"
        " dataTransfer: window.__e2eDrag, clientX: r.left + r.width / 2,"
        " clientY: r.top + r.height / 2});"
        "return !el.dispatchEvent(ev);",
        ref(element) if element else None, event_type,
    )


def classes_of(app, css):
    return app.script(
        "const e = document.querySelector(arguments[0]); return e ? [...e.classList] : null;", css)


def saved_secret(connection, kind="password"):
    """The secret the app stored in the Secret Service, or None."""
    result = subprocess.run(
        ["secret-tool", "lookup", "service", SECRET_SERVICE, "account", f"{connection}:{kind}"],
        capture_output=True, timeout=20,
    )
    return result.stdout.decode() if result.returncode == 0 else None


def close_dialogs(app):
    """Leaves no dialog or menu open, so one failed test does not block the next."""
    for _ in range(3):
        if not app.script("return document.querySelector('.modal-backdrop, [role=menu]') !== null;"):
            return
        app.script("document.querySelector('.modal-close')?.click();"
                   "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}));")

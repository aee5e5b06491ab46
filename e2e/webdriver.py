"""A small WebDriver client for the end-to-end tests: it starts WebKitWebDriver, which starts the
app with --automation, and speaks the W3C protocol over plain HTTP."""

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("VAXEL_BUILD_DIR", os.path.join(ROOT, "build"))
APP = os.path.join(BUILD, "vaxel_ssh")
ARTIFACTS = os.path.join(BUILD, "e2e-artifacts")
# The back end's log line for an uncaught error or an unhandled rejection of the page.
PAGE_ERROR = "[vaxel-ssh] page error:"
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"

# Scrolls the element into view and waits (at most a second) until its box is the same in two
# frames running. WebKitWebDriver's click scrolls the element into view itself and hit-tests
# its point later: when something scrolled or moved meanwhile (a scrolled strip revealing its
# active tab, buttons changing with the width), the click landed on a neighbour. A hidden page
# draws no frames, so a frame is also taken as passed after 100 ms.
HOLD_STILL = """
const e = arguments[0];
e.scrollIntoView({block: 'nearest', inline: 'nearest'});
const frame = () => new Promise(r => { requestAnimationFrame(r); setTimeout(r, 100); });
const box = () => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].join(); };
const end = performance.now() + 1000;
let last = box();
while (performance.now() < end) {
  await frame();
  await frame();
  const now = box();
  if (now === last) return null;
  last = now;
}
return null;
"""


def ref(element):
    """A script argument that WebDriver turns back into the page's element."""
    return {ELEMENT_KEY: element}


# Every toast the page shows, recorded as it appears (window.__e2eToasts): toasts expire on their
# own timers, so a test that polls for one on a loaded machine could look after it has gone.
# `added` holds each toast once ({tone, message, at, taken}); `frames` each state of the stack
# ({at, list of messages}). Scripts start with this text and then use `log`.
TOAST_LOG = """
const log = window.__e2eToasts || (() => {
  const log = {added: [], frames: []};
  const seen = new WeakSet();
  const message = (t) => t.querySelector('.toast-message').textContent;
  const record = () => {
    const at = performance.now();
    const shown = [...document.querySelectorAll('[data-testid=toast]')];
    for (const t of shown)
      if (!seen.has(t)) {
        seen.add(t);
        log.added.push({tone: t.dataset.tone, message: message(t), at, taken: false});
      }
    const list = shown.map(message);
    const last = log.frames[log.frames.length - 1];
    if (!last || JSON.stringify(last.list) !== JSON.stringify(list)) log.frames.push({at, list});
  };
  const stack = document.querySelector('[data-testid=toast-stack]');
  new MutationObserver(record).observe(stack || document.body, {childList: true, subtree: true});
  record();
  return (window.__e2eToasts = log);
})();
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    pass


def wait_until(condition, timeout=20, interval=0.1, message="condition", retry_on=()):
    """Polls the condition until it returns a true value (returned) or the deadline passes."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = condition()
            if value:
                return value
        except retry_on as e:
            last_error = e
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {message}" + (f": {last_error}" if last_error else ""))


class Profile:
    """A private user folder set (config, data, cache) for one or more runs of the app."""

    def __init__(self, name="profile"):
        base = os.environ.get("VAXEL_TEST_ROOT") or tempfile.gettempdir()
        os.makedirs(base, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix=f"e2e-{name}-", dir=base)
        self.env = {
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
        }
        for path in self.env.values():
            os.makedirs(path, exist_ok=True)

    def data_dir(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "vod.ezuvodez.avoriru")

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def park_pointer(env):
    """Moves the display's real pointer into the top-left corner, outside every app window (they
    open at 140,80 with no window manager). WebDriver never moves it; left inside the windows,
    each window that closes or maps over it sends the window below an enter at its position,
    and WebKit takes that as a move of the pointer in the middle of a WebDriver click or press
    (the press ended, the release landed elsewhere, the click was lost)."""
    subprocess.run(["xdotool", "mousemove", "0", "0"], env=env, capture_output=True, timeout=20)


def children(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += map(int, f.read().split())
    except FileNotFoundError:  # the process (or the thread) ended meanwhile
        pass
    return found


def descendants(pid):
    """The processes below `pid` (WebKit's network and web processes under the app)."""
    found = []
    for child in children(pid):
        found += [child] + descendants(child)
    return found


def ended(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def command_name(pid):
    with open(f"/proc/{pid}/comm") as f:
        return f.read().strip()


class App:
    """One run of the app under WebKitWebDriver."""

    def __init__(self, profile, extra_env=None):
        self.profile = profile
        self.port = free_port()
        env = dict(os.environ)
        env.update(profile.env)
        env["NO_AT_BRIDGE"] = "1"
        env.update(extra_env or {})
        park_pointer(env)
        self.log_path = os.path.join(profile.root, f"app-{self.port}.log")
        self.log = open(self.log_path, "wb")
        self.driver = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT,
        )
        self.base = f"http://127.0.0.1:{self.port}"
        self.session = None
        self._page_errors_seen = 0
        self._wait_for_driver()
        caps = {
            "capabilities": {
                "alwaysMatch": {
                    "webkitgtk:browserOptions": {"binary": APP, "args": ["--automation"]}
                }
            }
        }
        value = self._request("POST", "/session", caps)
        self.session = value["sessionId"]
        self.pid = next(pid for pid in children(self.driver.pid) if command_name(pid) == "vaxel_ssh")
        # The page has loaded and the front end has rendered its first frame.
        self.wait_for(lambda: self.script(
            "const root = document.getElementById('root');"
            " return document.readyState === 'complete' && !!root && root.childElementCount > 0;"),
            message="the page to render")
        self.script(TOAST_LOG + "return null;")

    def _wait_for_driver(self):
        def listening():
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        wait_until(listening, retry_on=OSError, message="WebKitWebDriver to listen")

    def _request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method)
        req.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(req, timeout=timeout) as resp:
                payload = json.loads(resp.read() or b"{}")
        except urllib.error.HTTPError as e:
            payload = json.loads(e.read() or b"{}")
            raise WebDriverError(json.dumps(payload.get("value", payload))) from None
        return payload.get("value")

    def _s(self, path):
        return f"/session/{self.session}{path}"

    # Page access
    def script(self, source, *args):
        return self._request("POST", self._s("/execute/sync"), {"script": source, "args": list(args)})

    def script_async(self, source, *args, timeout=30):
        """`source` is the body of an async function; its result is returned."""
        wrapped = (
            "const done = arguments[arguments.length - 1];"
            "(async () => {" + source + "})().then(v => done({ok: true, v}),"
            " e => done({ok: false, e: String(e && e.message ? e.message : e)}));"
        )
        result = self._request("POST", self._s("/execute/async"),
                               {"script": wrapped, "args": list(args)}, timeout=timeout + 10)
        if not result["ok"]:
            raise WebDriverError(result["e"])
        return result["v"]

    def title(self):
        return self._request("GET", self._s("/title"))

    def window_rect(self):
        return self._request("GET", self._s("/window/rect"))

    def set_window_rect(self, **rect):
        return self._request("POST", self._s("/window/rect"), rect)

    def find(self, css):
        value = self._request("POST", self._s("/element"), {"using": "css selector", "value": css})
        return next(iter(value.values()))

    def find_all(self, css):
        values = self._request("POST", self._s("/elements"), {"using": "css selector", "value": css})
        return [next(iter(v.values())) for v in values]

    def click(self, element):
        self.script_async(HOLD_STILL, ref(element), timeout=5)
        self._request("POST", self._s(f"/element/{element}/click"), {})

    def send_keys(self, element, text):
        self._request("POST", self._s(f"/element/{element}/value"), {"text": text})

    def perform_actions(self, actions):
        """W3C input action sequences (hover, long press, pointer drag); released afterwards."""
        try:
            self._request("POST", self._s("/actions"), {"actions": actions})
        finally:
            self._request("DELETE", self._s("/actions"))

    def text_of(self, element):
        return self._request("GET", self._s(f"/element/{element}/text"))

    def screenshot(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        png = base64.b64decode(self._request("GET", self._s("/screenshot")))
        path = os.path.join(ARTIFACTS, name + ".png")
        with open(path, "wb") as f:
            f.write(png)
        return path

    def wait_for(self, condition, timeout=20, interval=0.1, message="condition"):
        return wait_until(condition, timeout, interval, message, retry_on=WebDriverError)

    def close(self):
        """Ends the run; fails when the page logged an error that no test has reported yet."""
        if self.log.closed:
            return
        self.settle_page_errors()
        helpers = descendants(self.pid)
        try:
            if self.session:
                self._request("DELETE", self._s(""), timeout=20)
        except Exception:
            pass
        self.session = None
        # Ending the session kills the app; a driver that ends first leaves it running (and
        # with it WebKit's processes, holding the profile's storage), so it is ended here then.
        try:
            wait_until(lambda: ended(self.pid), 20, 0.05, "the app to end")
        except AssertionError:
            os.kill(self.pid, signal.SIGKILL)
        self.driver.terminate()
        try:
            self.driver.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.driver.kill()
        # WebKit's network process writes the page's storage out as it ends, after the app: a
        # run started before then on the same profile could read the storage unwritten.
        wait_until(lambda: all(ended(pid) for pid in helpers), 30, 0.05,
                   f"WebKit's processes {helpers} to end")
        self.log.close()
        errors = self.new_page_errors()
        if errors:
            raise AssertionError("the page logged errors:\n" + "\n".join(errors))

    def new_page_errors(self):
        """The page errors logged since the last call."""
        errors = [line for line in self.app_log().splitlines() if PAGE_ERROR in line]
        fresh = errors[self._page_errors_seen:]
        self._page_errors_seen = len(errors)
        return fresh

    def settle_page_errors(self):
        """Waits until every error the page has reported so far is in the log: the reports and
        this call travel in order through the same channel."""
        if not self.session:
            return
        try:
            self.script_async("await window.__VAXEL__.invoke('list_connections', {});", timeout=10)
        except (WebDriverError, OSError):
            pass  # the page is gone or reloading: what it reported is already logged

    def app_log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

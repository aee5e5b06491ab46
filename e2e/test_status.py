"""The server status panel in the real window against a private sshd: figures that refresh,
the refresh error over the old figures while the server is down (and polling that goes on), and
the waiting view once the session has ended."""

import os
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from connection_flows import exists, testid, text, wait_element  # noqa: E402
from terminal_flows import (  # noqa: E402
    SshdTestCase, open_session, run, save_connection, wait_status)
from webdriver import free_port, wait_until  # noqa: E402

# A collection runs the key exchange, the script's half-second pause and the parse.
STATUS_TIMEOUT = 45

PANEL = testid("server-status-panel")


class PrivateSshd:
    """An sshd of this test alone, from the fixture's config (same host keys and users), so that
    stopping it touches no other test."""

    def __init__(self, env):
        self.dir = tempfile.mkdtemp(prefix="e2e-status-sshd-")
        os.chmod(self.dir, 0o755)
        self.port = free_port()
        with open(os.path.join(env["STATE"], "sshd_config")) as f:
            lines = [line for line in f
                     if not line.startswith(("Port ", "PidFile ", "ListenAddress "))]
        self.config = os.path.join(self.dir, "sshd_config")
        with open(self.config, "w") as f:
            f.write(f"Port {self.port}\nListenAddress 127.0.0.1\n"
                    f"PidFile {self.dir}/sshd.pid\n" + "".join(lines))
        self.log = open(os.path.join(self.dir, "sshd.log"), "ab")
        self.process = None

    def start(self):
        self.process = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", self.config],
                                        stdout=self.log, stderr=subprocess.STDOUT)
        def listening():
            if self.process.poll() is not None:
                raise RuntimeError("the private sshd exited")
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        wait_until(listening, interval=0.05, retry_on=OSError, message="the private sshd to listen")

    def stop(self):
        """Stops the listener; sessions already open live on in their own processes."""
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process = None


class StatusPanel(SshdTestCase):
    profile_name = "status"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.sshd = PrivateSshd(cls.env)
        cls.sshd.start()
        cls.connection = save_connection(cls.app, "状态面板", cls.env, port=cls.sshd.port)
        # Every error the page reports from here on fails the test.
        cls.app.script(
            "window.__e2eErrors = [];"
            "window.addEventListener('error', e => window.__e2eErrors.push(String(e.message)));"
            "window.addEventListener('unhandledrejection',"
            " e => window.__e2eErrors.push('rejection: ' + String(e.reason)));"
            "const original = console.error.bind(console);"
            "console.error = (...a) => { window.__e2eErrors.push(a.map(String).join(' '));"
            " original(...a); };")

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.sshd.stop()

    def panel_text(self, css):
        return text(self.app, f"{PANEL} {css}")

    def wait_panel(self, css, wanted=None, timeout=STATUS_TIMEOUT):
        def shown():
            value = self.panel_text(css)
            return value if value is not None and (wanted is None or wanted in value) else None
        return self.app.wait_for(shown, timeout=timeout,
                                 message=f"{css} {wanted or ''} (the panel shows: "
                                         f"{self.panel_text('.server-status-body')})")

    def test_figures_refresh_survive_an_outage_and_wait_after_the_end(self):
        app = self.app
        session = open_session(app, self.connection)
        app.click(app.find(testid("tab-bar-status")))
        wait_element(app, PANEL)
        self.assertEqual(self.panel_text('[data-testid="server-status-subtitle"]'),
                         "状态面板 · 127.0.0.1")

        # Real figures of this machine.
        self.wait_panel('[data-testid="status-hostname"]', socket.gethostname())
        self.assertRegex(self.panel_text('[data-testid="status-cpu-value"]'), r"^\d+\.\d%$")
        self.assertRegex(self.panel_text('[data-testid="status-memory-value"]'), r"^\d+\.\d%$")
        self.assertRegex(self.panel_text('[data-testid="status-load"]'),
                         r"^Load \d+\.\d\d / \d+\.\d\d / \d+\.\d\d$")
        self.assertGreater(len(app.find_all(f'{PANEL} [data-testid="status-process-row"]')), 0)
        self.assertIn("在线", self.panel_text(".status-host-line"))

        # The figures refresh by themselves.
        first = self.panel_text('[data-testid="status-updated"]')
        self.assertRegex(first, r"^更新于 \d{1,2}:\d{2}:\d{2} · 每 5 秒自动刷新$")
        app.wait_for(lambda: self.panel_text('[data-testid="status-updated"]') not in (None, first),
                     timeout=STATUS_TIMEOUT, message="a refreshed collection time")

        # The server goes away: the old figures stay under the refresh error.
        self.sshd.stop()
        error = self.wait_panel('[data-testid="server-status-refresh-error"]')
        self.assertEqual(
            error, f"刷新失败，显示的是上次数据：无法连接到服务器 127.0.0.1:{self.sshd.port}："
                   "连接被拒绝，请检查主机地址、端口以及服务器防火墙")
        self.assertEqual(self.panel_text('[data-testid="status-hostname"]'), socket.gethostname())
        app.screenshot("status-panel-refresh-error")

        # Polling goes on: once the server is back, the next success removes the line.
        self.sshd.start()
        app.wait_for(lambda: not exists(app, f'{PANEL} [data-testid="server-status-refresh-error"]'),
                     timeout=STATUS_TIMEOUT, message="the refresh error to go")
        self.assertEqual(self.panel_text('[data-testid="status-hostname"]'), socket.gethostname())

        # The session ends: the panel waits for a connected session again.
        run(app, session, "exit")
        wait_status(app, session, "disconnected")
        self.wait_panel('[data-testid="server-status-empty"]', "连接服务器后查看实时状态")
        self.assertEqual(self.panel_text('[data-testid="server-status-subtitle"]'), "等待 SSH 会话连接")
        self.assertTrue(app.script(
            "return document.querySelector(arguments[0]).disabled;",
            f'{PANEL} [data-testid="server-status-refresh"]'))

        # Closing the panel.
        app.click(app.find(f'{PANEL} [data-testid="server-status-close"]'))
        app.wait_for(lambda: not exists(app, PANEL), message="the panel to close")
        self.assertEqual(app.script("return window.__e2eErrors;"), [])


if __name__ == "__main__":
    unittest.main()

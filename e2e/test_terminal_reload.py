"""A reloaded page ends the sessions it knew: open host-key waits are refused and connected
sessions close, so nothing keeps running that no page can reach."""

import os
import sys
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from base import AppTestCase  # noqa: E402
from terminal_flows import sshd_env  # noqa: E402

# Records every event of the page in window.__seen, then saves a password connection.
SETUP = """
window.__seen = [];
for (const name of ['ssh-status', 'ssh-data', 'ssh-exit', 'ssh-host-key'])
  await window.__VAXEL__.listen(name, e => window.__seen.push({event: name, payload: e.payload}));
const saved = await window.__VAXEL__.invoke('save_connection', {input: {
  name: 'reload', host: '127.0.0.1', port: Number(arguments[0]), username: arguments[1],
  authType: 'password', password: arguments[2]}});
return saved.id;
"""


class ReloadFlows(AppTestCase):
    """Each subclass has its own profile, so its host key is still unknown."""

    def setUp(self):
        self.env = sshd_env()
        self.reload()
        self.connection = self.app.script_async(
            SETUP, self.env["PORT"], self.env["USER"], self.env["PASSWORD"])

    def reload(self):
        self.app.script("window.__before = true; location.reload(); return null;")
        self.app.wait_for(lambda: self.app.script(
            "return !window.__before && document.readyState === 'complete' && !!window.__VAXEL__;"),
            message="the page to load again")

    def start_connect(self, session):
        self.app.script(
            "window.__connect = window.__VAXEL__.invoke('ssh_connect', {sessionId: arguments[0],"
            " connectionId: arguments[1], cols: 80, rows: 24}).then(v => ({ok: true, v}),"
            " e => ({ok: false, e})); return null;", session, self.connection)

    def events(self, name, session):
        return self.app.script(
            "return window.__seen.filter(e => e.event === arguments[0] &&"
            " e.payload.sessionId === arguments[1]).map(e => e.payload);", name, session)

    def write(self, session):
        return self.app.script_async(
            "try { await window.__VAXEL__.invoke('ssh_write', {sessionId: arguments[0],"
            " data: 'x'}); return null; } catch (e) { return e; }", session)


class ReloadDuringHostKeyPrompt(ReloadFlows):
    profile_name = "reload-prompt"

    def test_reload_refuses_an_open_host_key_wait(self):
        session = "reload-" + uuid.uuid4().hex[:8]
        self.start_connect(session)
        self.app.wait_for(lambda: self.events("ssh-host-key", session), timeout=30,
                          message="the host-key request")
        self.reload()
        # The refused connect released its id: the same id connects again and asks again.
        self.app.script_async(SETUP.split("const saved")[0] + "return null;")
        self.start_connect(session)
        self.app.wait_for(lambda: self.events("ssh-host-key", session), timeout=30,
                          message="a fresh host-key request for the same session id")
        self.app.script("window.__VAXEL__.invoke('ssh_disconnect', {sessionId: arguments[0]});"
                        " return null;", session)


class ReloadWithConnectedSession(ReloadFlows):
    profile_name = "reload-session"

    def test_reload_closes_connected_sessions(self):
        session = "reload-" + uuid.uuid4().hex[:8]
        self.start_connect(session)
        self.app.wait_for(lambda: self.events("ssh-host-key", session), timeout=30,
                          message="the host-key request")
        self.app.script("window.__VAXEL__.invoke('ssh_host_key_response', {sessionId: arguments[0],"
                        " accept: true}); return null;", session)
        answer = self.app.script_async("return await window.__connect;", timeout=60)
        self.assertTrue(answer["ok"], answer)
        self.assertIsNone(self.write(session))

        self.reload()
        self.app.wait_for(lambda: self.write(session) is not None, timeout=30,
                          message="the session to be closed after the reload")


del ReloadFlows  # a base, not a test case

if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The host-key prompt against the real sshd: the first key with the server's real fingerprint,
refusing and trusting it, and a key that no longer matches the stored record."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_flows import (  # noqa: E402
    SshdTestCase, answer_host_key, connect_from_sidebar, host_fingerprint, host_key_prompt,
    marker, run, save_connection, view, wait_output, wait_prompt, wait_status)
from webdriver import App  # noqa: E402


class HostKeyPrompt(SshdTestCase):
    profile_name = "terminal-host-key"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.connection = save_connection(cls.app, "主机指纹", cls.env)

    def known_hosts_path(self):
        return os.path.join(self.profile.data_dir(), "known_hosts.json")

    def test_first_key_then_a_changed_key(self):
        env = self.env
        target = f"127.0.0.1:{env['PORT']}"
        real = host_fingerprint(env, "ed25519")

        # The first connection asks, with the key the server really offers.
        session = connect_from_sidebar(self.app, self.connection)
        shown = host_key_prompt(self.app)
        self.assertEqual(shown["changed"], "false")
        self.assertEqual(shown["title"], "确认服务器身份")
        self.assertEqual(shown["target"], target)
        self.assertEqual(shown["algorithm"], "ssh-ed25519")
        self.assertEqual(shown["fingerprint"], real)
        self.assertIsNone(shown["previous"])
        self.assertEqual(shown["focused"], "host-key-reject")
        self.app.screenshot("host-key-new")

        # Refusing fails the connect and stores nothing.
        answer_host_key(self.app, False)
        wait_status(self.app, session, "error")
        message = self.app.script(
            "return document.querySelector(arguments[0]).textContent;",
            view(session) + ' [data-testid="terminal-error-message"]')
        self.assertEqual(message, "已取消连接：未信任服务器的主机密钥")
        self.assertFalse(os.path.exists(self.known_hosts_path())
                         and target in open(self.known_hosts_path()).read())

        # Reconnecting asks again; trusting opens the shell and records the key.
        self.app.click(self.app.find(view(session) + ' [data-testid="terminal-reconnect"]'))
        shown = host_key_prompt(self.app)
        self.assertEqual((shown["changed"], shown["fingerprint"]), ("false", real))
        session = self.app.wait_for(lambda: self.app.script(
            "const v = document.querySelector('[data-testid=session-group]:not([hidden])"
            " [data-testid=terminal-view]'); return v ? v.dataset.sessionId : null;"))
        answer_host_key(self.app, True)
        wait_status(self.app, session, "connected")
        wait_prompt(self.app, session)
        mark = marker()
        run(self.app, session, f"echo {mark}")
        wait_output(self.app, session, rf"^{mark}$")
        key = f"[127.0.0.1]:{env['PORT']}"
        with open(self.known_hosts_path()) as f:
            stored = json.load(f)
        self.assertEqual(stored[key]["fingerprint"], real)

        # Put another key of the server on record: the next connection reports a change.
        other = host_fingerprint(env, "ecdsa")
        with open(os.path.join(env["STATE"], "hostkeys", "ssh_host_ecdsa_key.pub")) as f:
            other_key = " ".join(f.read().split()[:2])
        self.app.close()
        stored[key].update(fingerprint=other, algorithm="ecdsa-sha2-nistp256",
                           **({"publicKey": other_key} if "publicKey" in stored[key] else {}))
        with open(self.known_hosts_path(), "w") as f:
            json.dump(stored, f)
        type(self).app = App(self.profile)
        session = connect_from_sidebar(self.app, self.connection)
        shown = host_key_prompt(self.app)
        self.assertEqual(shown["changed"], "true")
        self.assertEqual(shown["title"], "服务器主机密钥已变化")
        self.assertEqual(shown["previous"], other)
        self.assertEqual(shown["fingerprint"], real)
        self.assertEqual(shown["focused"], "host-key-reject")
        self.app.screenshot("host-key-changed")
        answer_host_key(self.app, True)
        wait_status(self.app, session, "connected")
        wait_prompt(self.app, session)
        with open(self.known_hosts_path()) as f:
            self.assertEqual(json.load(f)[key]["fingerprint"], real)


if __name__ == "__main__":
    unittest.main(verbosity=2)

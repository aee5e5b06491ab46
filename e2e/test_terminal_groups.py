"""A tiled group of two sessions against the real sshd: the grid, maximise and restore, and
synchronised input that carries what the user types but not a terminal's own replies."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from connection_flows import (  # noqa: E402
    create_folder, exists, open_folder_page, testid, wait_element, wait_gone)
from terminal_flows import (  # noqa: E402
    CONTROL, SshdTestCase, chord, marker, run, save_connection, screen_text, settle_session,
    wait_output, wait_prompt)


class TiledGroup(SshdTestCase):
    profile_name = "terminal-groups"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = create_folder(cls.app, "并发测试")
        for name in ("甲", "乙"):
            save_connection(cls.app, name, cls.env, folder=cls.folder)

    def visible_tiles(self):
        return self.app.script(
            "return [...document.querySelectorAll('[data-testid=tiled-pane]')]"
            ".filter(t => t.offsetParent !== null).map(t => t.dataset.sessionId);")

    def test_two_sessions_tiled_with_synchronised_input(self):
        app = self.app
        open_folder_page(app, self.folder)
        app.click(app.find(testid("folder-select-all")))
        app.click(wait_element(app, testid("folder-connect-many")))
        group = testid("session-group") + '[data-mode="tiled"]'
        wait_element(app, group)
        tiles = app.wait_for(lambda: (lambda t: t if len(t) == 2 else None)(self.visible_tiles()),
                             message="two tiles")
        first, second = tiles
        for session in tiles:
            settle_session(app, session)

        # Maximising shows one tile; restoring brings the grid back.
        app.click(app.find(testid("tiled-pane", session_id=second) + " " + testid("tile-maximise")))
        app.wait_for(lambda: self.visible_tiles() == [second], message="only the maximised tile")
        app.click(app.find(testid("tiles-restore")))
        app.wait_for(lambda: self.visible_tiles() == tiles, message="both tiles again")

        # The second shell shows every byte it receives; the first asks its terminal for the
        # cursor position while synchronised input is on.
        ready = marker()
        run(app, second, f"stty -echoctl; echo ready-{ready}; cat -v")
        wait_output(app, second, rf"^ready-{ready}$")
        # The first asks once the test has turned synchronised input on: the shell waits for a
        # flag file (the server is this machine).
        mark = marker()
        flag = f"/tmp/vaxel-e2e-{mark}"
        self.addCleanup(lambda: os.path.exists(flag) and os.remove(flag))
        run(app, first, f"until [ -e {flag} ]; do sleep 0.1; done; printf '\\033[6n';"
                        f" read -rs -d R reply; echo asked-{mark}:${{reply#*[}}")
        app.click(app.find(testid("tab-bar-broadcast")))
        wait_element(app, testid("broadcast-bar"))
        open(flag, "w").close()
        # The first terminal answered its own shell.
        wait_output(app, first, rf"asked-{mark}:\d+;\d+$")
        wait_prompt(app, first)

        # What the user types reaches both shells.
        typed = marker()
        run(app, first, f"echo typed-{typed}")
        wait_output(app, first, rf"^typed-{typed}$")
        # cat -v prints the line it read: any stray reply stands before the typed text.
        line = wait_output(app, second, rf"echo typed-{typed}\n(.*)echo typed-{typed}$")
        self.assertEqual(line.group(1), "",
                         "the first terminal's cursor report was sent to the second shell")
        self.assertNotIn("^[", screen_text(app, second))
        chord(app, first, CONTROL, "c")
        wait_prompt(app, second)
        both = marker()
        run(app, first, f"echo both-{both}")
        for session in tiles:
            wait_output(app, session, rf"^both-{both}$")
        app.screenshot("terminal-tiled-sync")

        # Turned off, typing reaches only the terminal typed into.
        app.click(app.find(testid("tab-bar-broadcast")))
        wait_gone(app, testid("broadcast-bar"))
        alone = marker()
        run(app, first, f"echo alone-{alone}")
        wait_output(app, first, rf"^alone-{alone}$")
        # Typed into the second afterwards: had the first's line reached it, it would show first.
        after = marker()
        run(app, second, f"echo after-{after}")
        wait_output(app, second, rf"^after-{after}$")
        self.assertNotIn(f"alone-{alone}", screen_text(app, second))
        self.assertFalse(exists(app, testid("host-key-prompt")))


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The window under a driver that keeps polling it for two minutes, while calls are answered long
after they were made (a message box left open): the window stays alive and every late answer
reaches the page."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from base import AppTestCase  # noqa: E402
from desktop import answer_message_box, app_pid  # noqa: E402

POLL_SECONDS = 120
POLL_INTERVAL = 0.25
# WebKit replaces the JavaScript context it reads replies with once it has been idle for ten
# seconds, and looks every ten: a box left open this long is answered after the replacement.
HELD_SECONDS = 22
# When each message box opens, in seconds from the start of the polling.
BOXES = [(3, "第一个问题？"), (40, "第二个问题？"), (77, "第三个问题？")]


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class WindowLifetime(AppTestCase):
    profile_name = "lifetime"
    # The accessibility bridge on: the message box wait reads its state through it.
    app_env = {"NO_AT_BRIDGE": "0"}

    def test_the_window_outlives_polling_and_late_answers(self):
        pid = app_pid(self.app)
        title = self.app.script("return document.title;")
        boxes = list(BOXES)
        held = None  # (opened at, text) of the open box
        answered = 0
        polls = 0
        start = time.monotonic()
        while time.monotonic() - start < POLL_SECONDS:
            now = time.monotonic() - start
            if held is None and boxes and now >= boxes[0][0]:
                text = boxes.pop(0)[1]
                self.app.script("window.__late = window.confirm(arguments[0]); return null;", text)
                held = (now, text)
            elif held is not None and now - held[0] >= HELD_SECONDS:
                with self.subTest(box=held[1]):
                    answer_message_box(pid, held[1], "Return")
                    self.assertIs(self.app.script_async("return await window.__late;",
                                                        timeout=15), True)
                    answered += 1
                held = None
            self.assertEqual(self.app.script("return document.title;"), title)
            polls += 1
            time.sleep(POLL_INTERVAL)
        self.assertEqual(answered, len(BOXES))
        self.assertTrue(running(pid), "the window's process has ended")
        # A call made now is still answered.
        self.assertEqual(self.app.script_async(
            "return await window.__VAXEL__.invoke('list_connections', {});"), [])
        print(f"{polls} polls in {POLL_SECONDS} s", file=sys.stderr)


if __name__ == "__main__":
    unittest.main()

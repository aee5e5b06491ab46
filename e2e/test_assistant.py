"""The AI assistant in the real window against the sshd fixture and a local AI stub: configure a
preset, ask with the terminal's output as context, see a hostile reply shown literally, send a
suggested command to the terminal and see it run, a failed question put back, and "新对话"
cancelled and confirmed (answered on the shared display, so this test runs alone)."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import app_pid  # noqa: E402
from connection_flows import (SECRET_SERVICE, element_of, exists, fill, testid, text,  # noqa: E402
                              value_of, wait_element, wait_gone, wait_toast)
from terminal_flows import (SshdTestCase, marker, open_session, run, save_connection,  # noqa: E402
                            wait_output, wait_prompt)
from webdriver import ROOT, wait_until  # noqa: E402

STUB = os.path.join(ROOT, "tests", "fixtures", "ai_stub.py")
AI_ACCOUNT = "vaxel-ssh-ai:api-key"
KEY = "sk-e2e-7d1f0c2b"
NEW_CONVERSATION = "清空当前 AI 对话记录？"
EVIL = '<img src=x onerror="window.__aiXss = 1">'


def clear_ai_key():
    subprocess.run(["secret-tool", "clear", "service", SECRET_SERVICE, "account", AI_ACCOUNT],
                   check=False, capture_output=True)


def stored_ai_key():
    r = subprocess.run(["secret-tool", "lookup", "service", SECRET_SERVICE, "account", AI_ACCOUNT],
                       capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else None


class Stub:
    """tests/fixtures/ai_stub.py in a process of its own."""

    def __init__(self):
        self.state = tempfile.mkdtemp(prefix="vaxel-e2e-ai-")
        self.process = subprocess.Popen([sys.executable, STUB, self.state])
        port_file = os.path.join(self.state, "port")

        def started():
            if self.process.poll() is not None:
                raise RuntimeError("the AI stub exited")
            return os.path.exists(port_file)
        wait_until(started, interval=0.05, message="the AI stub to start")
        with open(port_file) as f:
            self.port = int(f.read())

    def url(self, path=""):
        return f"http://127.0.0.1:{self.port}{path}"

    def answer(self, reply):
        tmp = os.path.join(self.state, "reply.json.tmp")
        with open(tmp, "w") as f:
            json.dump({"*": reply}, f)
        os.rename(tmp, os.path.join(self.state, "reply.json"))

    def requests(self):
        try:
            with open(os.path.join(self.state, "requests.jsonl")) as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def reply_body(content):
    return json.dumps({"model": "stub-model", "choices": [{"message": {"content": content}}]})


def dismiss_toasts(app):
    """Closes the notifications, which stand over the bottom of the panel for a few seconds."""
    app.script("document.querySelectorAll('[data-testid=toast] .toast-close').forEach(b => b.click());")
    wait_gone(app, testid("toast"))


def wait_scrolled_to_end(app):
    """The conversation scrolls smoothly to a new message; a click during the scroll would land
    where the button was, not where it is."""
    app.wait_for(lambda: app.script("""
        const end = document.querySelector('[data-testid=ai-conversation]').lastElementChild;
        let box = end.parentElement;
        while (box && !(box.scrollHeight > box.clientHeight &&
                        /auto|scroll/.test(getComputedStyle(box).overflowY))) box = box.parentElement;
        return !box || end.getBoundingClientRect().bottom <= box.getBoundingClientRect().bottom + 1;
    """), message="the conversation scrolled to its end")


def answer_message_box(app, message, key):
    try:
        desktop.answer_message_box(app_pid(app), message, key)
    except AssertionError as error:
        asked = app.script("return window.__confirmTexts ?? null;")
        raise AssertionError(f"{error}; the page asked to confirm: {asked}") from error


class Assistant(SshdTestCase):
    profile_name = "assistant"
    # The accessibility bridge on: the message box waits read its state through it.
    app_env = {"NO_AT_BRIDGE": "0"}

    @classmethod
    def setUpClass(cls):
        clear_ai_key()
        cls.stub = Stub()
        super().setUpClass()
        cls.app.script(
            "window.__pageErrors = [];"
            "window.addEventListener('error', e => window.__pageErrors.push(String(e.message)));"
            "window.addEventListener('unhandledrejection', e => window.__pageErrors.push(String(e.reason)));"
            "const original = console.error;"
            "console.error = (...a) => { window.__pageErrors.push(a.map(String).join(' '));"
            " original.apply(console, a); };")
        cls.connection = save_connection(cls.app, "AI 测试机", cls.env)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.stub.close()
        clear_ai_key()

    def tearDown(self):
        self.assertEqual(self.app.script("return window.__pageErrors;"), [])

    def conversation(self):
        return self.app.script(
            "return [...document.querySelectorAll('[data-testid=ai-message-user],"
            " [data-testid=ai-message-assistant]')].map(e => e.textContent);")

    def test_ask_run_and_start_over(self):
        app = self.app
        session = open_session(app, self.connection)
        app.click(app.find(testid("tab-bar-ai")))
        wait_element(app, testid("ai-panel"))
        self.assertTrue(exists(app, testid("ai-setup-banner")))

        # Configure: a preset fills both fields; the base URL is then pointed at the stub.
        app.click(app.find(testid("ai-panel-settings")))
        wait_element(app, testid("ai-settings-form"))
        app.click(app.find(testid("ai-preset-ollama")))
        self.assertEqual(value_of(app, testid("ai-base-url")), "http://127.0.0.1:11434/v1")
        self.assertEqual(value_of(app, testid("ai-model")), "qwen2.5:7b")
        fill(app, testid("ai-base-url"), self.stub.url("/v1"))
        fill(app, testid("ai-api-key"), KEY)
        app.click(app.find(testid("ai-settings-save")))
        wait_toast(app, "AI 设置已保存")
        self.assertEqual(value_of(app, testid("ai-api-key")), "")
        with open(os.path.join(self.profile.data_dir(), "ai-settings.json")) as f:
            saved = f.read()
        self.assertEqual(json.loads(saved), {"baseUrl": self.stub.url("/v1"), "model": "qwen2.5:7b"})
        self.assertNotIn(KEY, saved)
        self.assertEqual(stored_ai_key(), KEY)
        self.assertEqual(app.script("return document.querySelector('[data-testid=settings-modal]')"
                                    ".dataset.tab;"), "ai")
        app.click(app.find(testid("settings-close")))
        wait_gone(app, testid("ai-settings-form"))
        wait_gone(app, testid("ai-setup-banner"))
        self.assertEqual(text(app, testid("ai-panel-model")), "qwen2.5:7b · AI 测试机")

        # Ask with the terminal's output as context.
        mark = marker()
        run(app, session, f"echo ctx-{mark}")
        wait_output(app, session, rf"^ctx-{mark}$")
        wait_prompt(app, session)
        command = f"echo ran-{mark}-$((6*7))"
        self.stub.answer({"status": 200, "body": reply_body(
            f"看这里：{EVIL}\n[点我](javascript:alert(1))\n```bash\n{command}\n```")})
        fill(app, testid("ai-input"), "终端里有什么？")
        dismiss_toasts(app)
        app.click(app.find(testid("ai-send")))
        wait_element(app, testid("ai-message-assistant"))
        request = self.stub.requests()[-1]
        self.assertEqual(request["path"], "/v1/chat/completions")
        headers = {k.lower(): v for k, v in request["headers"]}
        self.assertEqual(headers["authorization"], f"Bearer {KEY}")
        body = json.loads(request["body"])
        self.assertEqual(body["model"], "qwen2.5:7b")
        self.assertEqual(body["temperature"], 0.20000000298023224)
        self.assertIn('"temperature":0.20000000298023224', request["body"])
        system = body["messages"][0]
        self.assertEqual(system["role"], "system")
        self.assertIn("当前终端（AI 测试机）最近输出如下，用三个波浪号包裹：\n~~~\n", system["content"])
        self.assertIn(f"ctx-{mark}", system["content"])
        self.assertEqual(body["messages"][1:], [{"content": "终端里有什么？", "role": "user"}])

        # The reply is text: no image element, no link, no script ran.
        bubble = testid("ai-message-assistant")
        self.assertIn(EVIL, app.script("return document.querySelector(arguments[0]).textContent;", bubble))
        self.assertEqual(app.script(
            "return document.querySelectorAll('[data-testid=ai-panel] img, [data-testid=ai-panel] a').length;"), 0)
        self.assertIsNone(app.script("return window.__aiXss ?? null;"))

        # The suggested command runs in the terminal once the user sends it.
        wait_scrolled_to_end(app)
        app.click(app.find(bubble + " " + testid("ai-code-run")))
        wait_toast(app, f"已发送 AI 命令到终端：{command}")
        wait_output(app, session, rf"^ran-{mark}-42$")
        app.wait_for(lambda: text(app, bubble + " " + testid("ai-code-run")) == "发送到终端",
                     message="the sent mark to clear")

        # Several lines are shown whole in a confirmation before they run; a block holding a
        # control character is never sent.
        self.stub.answer({"status": 200, "body": reply_body(
            f"```bash\necho one-{mark}\necho two-{mark}\n```\n```sh\nprintf 'x\u001b[2J'\n```")})
        fill(app, testid("ai-input"), "两行命令")
        dismiss_toasts(app)
        app.click(app.find(testid("ai-send")))
        app.wait_for(lambda: len(app.find_all(testid("ai-message-assistant"))) == 2,
                     message="the second answer")
        wait_scrolled_to_end(app)
        runs = [element_of(v) for v in app.script(
            "return [...[...document.querySelectorAll('[data-testid=ai-message-assistant]')].at(-1)"
            ".querySelectorAll('[data-testid=ai-code-run]')];")]
        self.assertEqual(len(runs), 2)
        app.script(
            "const original = window.confirm; window.__confirmTexts = [];"
            "window.confirm = (t) => { window.__confirmTexts.push(t); return original(t); };")
        app.click(runs[0])
        answer_message_box(app, f"echo two-{mark}", "Return")
        wait_toast(app, f"已发送 AI 命令到终端：echo one-{mark}")
        wait_output(app, session, rf"^one-{mark}$")
        wait_output(app, session, rf"^two-{mark}$")
        self.assertEqual(app.script("return window.__confirmTexts;"),
                         [f"将把以下 2 行命令发送到终端并执行：\n\necho one-{mark}\necho two-{mark}"])
        dismiss_toasts(app)
        app.click(runs[1])
        wait_toast(app, "这段命令包含控制字符，为安全起见没有发送到终端", tone="error")
        self.assertEqual(app.script("return window.__confirmTexts.length;"), 1)

        # A failed question is withdrawn and put back into the input.
        self.stub.answer({"status": 401, "body": json.dumps({"error": {"message": "bad key"}})})
        fill(app, testid("ai-input"), "再问一次")
        dismiss_toasts(app)
        app.click(app.find(testid("ai-send")))
        app.wait_for(lambda: text(app, testid("ai-error")) ==
                     "API Key 无效或已过期，请到设置中重新填写（bad key）", message="the error")
        self.assertEqual(value_of(app, testid("ai-input")), "再问一次")
        self.assertEqual(len(self.conversation()), 4)

        # "新对话": cancelled keeps the conversation, confirmed empties it. The answers of the
        # message box are recorded as the page sees them.
        app.script(
            "const original = window.confirm; window.__confirms = [];"
            "window.confirm = (t) => { const p = original(t);"
            " Promise.resolve(p).then(v => window.__confirms.push(v)); return p; };")
        app.click(app.find(testid("ai-panel-new")))
        answer_message_box(app, NEW_CONVERSATION, "Escape")
        app.wait_for(lambda: app.script("return window.__confirms;") == [False],
                     message="the cancelled confirmation")
        self.assertEqual(len(self.conversation()), 4)
        app.click(app.find(testid("ai-panel-new")))
        answer_message_box(app, NEW_CONVERSATION, "Return")
        app.wait_for(lambda: self.conversation() == [], message="the conversation to empty")
        self.assertFalse(exists(app, testid("ai-error")))
        self.assertEqual(value_of(app, testid("ai-input")), "再问一次")

        # The panel closes with its button and the tab bar's button reflects it.
        app.click(app.find(testid("ai-panel-close")))
        wait_gone(app, testid("ai-panel"))


if __name__ == "__main__":
    unittest.main()

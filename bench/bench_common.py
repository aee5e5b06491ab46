"""Shared pieces of the benchmarks: the sshd fixture's env file, the test files that `cat`
prints, a command-harness client that reads its JSON lines straight from the pipe, and small
statistics. Python standard library only."""

import json
import os
import select
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("VAXEL_BUILD_DIR", os.path.join(ROOT, "build"))
LINE_BYTES = 100  # every line of a test file, with its "\n"
FILES_DIR = "/tmp/vaxel-bench"


def fixture_env(state):
    env = {}
    with open(os.path.join(state, "env")) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            env[key] = value
    if not env.get("PASSWORD"):
        raise SystemExit("the benchmarks need the fixture's password user: run them as root")
    return env


def fixture_reset(message):
    """Another run of the sshd fixture resets the test users' password and keys; run.sh
    starts the fixture again on exit status 3."""
    print(f"login refused ({message}): the fixture's users may have been reset", file=sys.stderr)
    sys.exit(3)


def expected_line(n):
    return f"{n:08d} " + ("vaxel-bench-" * 8)[: LINE_BYTES - 10]


def test_file(name, lines):
    """A file of numbered 100-byte lines, readable by the test users; made once and reused."""
    os.makedirs(FILES_DIR, exist_ok=True)
    os.chmod(FILES_DIR, 0o755)
    path = os.path.join(FILES_DIR, name)
    if not os.path.exists(path) or os.path.getsize(path) != lines * LINE_BYTES:
        with open(path + ".part", "w") as f:
            for start in range(0, lines, 10000):
                f.write("".join(expected_line(n) + "\n"
                                for n in range(start, min(lines, start + 10000))))
        os.chmod(path + ".part", 0o644)
        os.replace(path + ".part", path)
    return path


def pty_bytes(path):
    """What `cat path` puts through a pseudo-terminal: each "\n" becomes "\r\n"."""
    size = os.path.getsize(path)
    return size + size // LINE_BYTES


class Harness:
    """build/command-harness with its own data folder and an in-memory secret store."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="vaxel-bench-")
        self.prepare_home()
        env = dict(os.environ, XDG_CONFIG_HOME=self.home)
        self.proc = subprocess.Popen([os.path.join(BUILD, "command-harness"), "--memory-secrets"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        self.fd = self.proc.stdout.fileno()
        self.pending = []
        self.next_id = 1
        self.answers = {}

    def prepare_home(self):
        """Writes data files into the fresh data folder before the harness starts."""

    def send(self, cmd, args):
        call_id = self.next_id
        self.next_id += 1
        line = json.dumps({"id": call_id, "cmd": cmd, "args": args}) + "\n"
        self.proc.stdin.write(line.encode())
        self.proc.stdin.flush()
        return call_id

    def raw_lines(self, timeout):
        """The next complete output lines as bytes (may be empty after the timeout)."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return []
        chunk = os.read(self.fd, 1 << 20)
        if not chunk:
            raise RuntimeError("the command harness ended")
        # A line of a large answer arrives in many chunks: they are joined once, at its end.
        self.pending.append(chunk)
        if b"\n" not in chunk:
            return []
        *lines, rest = b"".join(self.pending).split(b"\n")
        self.pending = [rest]
        return lines

    def wait(self, predicate, timeout=30):
        """Reads lines until predicate(message) is true for one; returns that message."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in self.raw_lines(0.2):
                message = json.loads(line)
                if "id" in message:
                    self.answers[message["id"]] = message
                if predicate(message):
                    return message
        raise TimeoutError("the command harness did not answer in time")

    def call(self, cmd, args, timeout=30):
        call_id = self.send(cmd, args)
        answer = self.answers.pop(call_id, None) or self.wait(lambda m: m.get("id") == call_id,
                                                              timeout)
        self.answers.pop(call_id, None)
        if not answer["ok"]:
            raise RuntimeError(f"{cmd}: {answer['error']}")
        return answer["value"]

    def connection(self, env, port):
        """Saves a password connection to the fixture on `port`; returns its id."""
        saved = self.call("save_connection", {"input": {
            "name": "bench", "host": "127.0.0.1", "port": port, "username": env["USER"],
            "authType": "password", "password": env["PASSWORD"]}})
        return saved["id"]

    def open_session(self, env, session_id="bench"):
        """Saves a password connection, connects and accepts the host key; waits for the prompt."""
        self.connection_id = self.connection(env, int(env["PORT"]))
        connect_id = self.send("ssh_connect", {"sessionId": session_id,
                                               "connectionId": self.connection_id,
                                               "cols": 120, "rows": 40})
        self.wait(lambda m: m.get("event") == "ssh-host-key")
        self.call("ssh_host_key_response", {"sessionId": session_id, "accept": True})
        answer = self.answers.pop(connect_id, None) or self.wait(
            lambda m: m.get("id") == connect_id)
        if not answer["ok"]:
            fixture_reset(answer["error"])
        self.settle()
        return session_id

    def open_sessions(self, env, count):
        """`count` sessions of one saved connection, all connected at once after the first has
        confirmed the host key; returns their ids."""
        first = self.open_session(env, "flood-0")
        calls = {self.send("ssh_connect", {"sessionId": f"flood-{i}",
                                           "connectionId": self.connection_id,
                                           "cols": 120, "rows": 40}): i
                 for i in range(1, count)}
        deadline = time.monotonic() + 60
        while calls and time.monotonic() < deadline:
            # Every line of a read counts: several answers may come in one.
            for line in self.raw_lines(0.2):
                answer = json.loads(line)
                if answer.get("id") not in calls:
                    continue
                if not answer["ok"]:
                    fixture_reset(f"session {calls[answer['id']]}: {answer['error']}")
                del calls[answer["id"]]
        if calls:
            raise TimeoutError(f"{len(calls)} sessions did not connect in time")
        self.settle()
        return [first] + [f"flood-{i}" for i in range(1, count)]

    def settle(self, quiet=0.5):
        """Reads until no output has come for `quiet` seconds."""
        while self.raw_lines(quiet):
            pass

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def private_key(env):
    """A copy of a fixture key that only its owner can read, as OpenSSH demands."""
    copy = os.path.join(env["STATE"], "bench_ed25519")
    if not os.path.exists(copy):
        fd = os.open(copy, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with open(os.path.join(env["KEYS"], "openssh_ed25519"), "rb") as key, open(fd, "wb") as f:
            f.write(key.read())
    return copy


def ssh_command(env, *remote, tty=True):
    """OpenSSH's client with a test key, as the fixture's user."""
    return ["ssh", *(["-tt"] if tty else []), "-q", "-o", "StrictHostKeyChecking=no",
            "-o", "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes", "-i", private_key(env),
            "-p", env["PORT"], f"{env['USER']}@127.0.0.1", *remote]


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def table(title, header, rows):
    widths = [max(len(str(r[i])) for r in [header, *rows]) for i in range(len(header))]
    print(f"\n{title}")
    for row in [header, *rows]:
        print("  " + "  ".join(str(c).rjust(w) if i else str(c).ljust(w)
                               for i, (c, w) in enumerate(zip(row, widths))))

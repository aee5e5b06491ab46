#!/usr/bin/env python3
"""SFTP download and upload throughput and peak memory of the file service through the command
harness, side by side with OpenSSH's own sftp client against the same server and cipher, for
each SFTP server of the fixture (OpenSSH's sshd and sftp-server, Dropbear running sftp-server,
asyncssh): on loopback and through a relay that delays each direction by 25 ms (50 ms of
round-trip delay). Prints figures only.
Usage: sftp_throughput.py <sshd fixture state folder> [--mb 1024] [--slow-mb N]
                          [--servers openssh,dropbear,asyncssh]"""

import argparse
import hashlib
import json
import os
import pwd
import subprocess
import sys
import tempfile
import time

from bench_common import ROOT, Harness, fixture_env, fixture_reset, private_key, table

CIPHER = "chacha20-poly1305@openssh.com"  # what the file service negotiates first
FILES = "/tmp/vaxel-bench-sftp"


class FileHarness(Harness):
    """The harness with the server's host key already confirmed for its port."""

    def __init__(self, port, key):
        self.port, self.key = port, key
        super().__init__()

    def prepare_home(self):
        folder = os.path.join(self.home, "vod.ezuvodez.avoriru")
        os.makedirs(folder)
        hosts = {f"[127.0.0.1]:{self.port}": {
            "host": "127.0.0.1", "port": self.port, "algorithm": self.key.split()[0],
            "fingerprint": "SHA256:bench", "publicKey": self.key, "addedAt": 1}}
        with open(os.path.join(folder, "known_hosts.json"), "w") as f:
            json.dump(hosts, f, indent=2)

    def peak_rss_mb(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return 0


def start_relay(port, delay_ms, work):
    port_file = os.path.join(work, f"relay-{port}-{delay_ms}.port")
    proc = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "fixtures", "tcp_relay.py"),
                             str(port), port_file, "--delay-ms", str(delay_ms)])
    deadline = time.monotonic() + 10
    while not (os.path.exists(port_file) and os.path.getsize(port_file)):
        if time.monotonic() > deadline or proc.poll() is not None:
            raise SystemExit("the delaying relay did not start")
        time.sleep(0.05)
    return proc, int(open(port_file).read())


def test_files(env, mb):
    os.makedirs(FILES, exist_ok=True)
    user = pwd.getpwnam(env["USER"])
    os.chown(FILES, user.pw_uid, user.pw_gid)
    os.chmod(FILES, 0o755)
    source = os.path.join(FILES, f"source-{mb}m")
    if not os.path.exists(source) or os.path.getsize(source) != mb << 20:
        with open(source + ".part", "wb") as f:
            for _ in range(mb):
                f.write(os.urandom(1 << 20))
        os.replace(source + ".part", source)
    os.chmod(source, 0o644)
    return source


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 22):
            h.update(chunk)
    return h.hexdigest()


def servers(state, env, wanted):
    """(name, port, host key) of each SFTP server of the fixture that runs here."""
    def key_file(path):
        return " ".join(open(path).read().split()[:2])
    found = [("OpenSSH", int(env["PORT"]),
              key_file(os.path.join(state, "hostkeys", "ssh_host_ed25519_key.pub")))]
    if env.get("DROPBEAR_PORT"):
        public = subprocess.run(["dropbearkey", "-y", "-f",
                                 os.path.join(state, "hostkeys", "dropbear_ed25519")],
                                capture_output=True, text=True).stdout
        line = next(l for l in public.splitlines() if l.startswith("ssh-"))
        found.append(("Dropbear", int(env["DROPBEAR_PORT"]), " ".join(line.split()[:2])))
    if env.get("ASYNCSSH_PORT"):
        found.append(("asyncssh", int(env["ASYNCSSH_PORT"]),
                      "ssh-ed25519 " + env["ASYNCSSH_HOST_KEY"]))
    return [s for s in found if s[0].lower() in wanted]


def ours(key, env, port, direction, source, local_dir, parts):
    """Seconds and peak RSS (MB) of one transfer through a fresh harness; the copies made."""
    harness = FileHarness(port, key)
    try:
        conn = harness.connection(env, port)
        start = time.monotonic()
        if direction == "download":
            copy = os.path.join(local_dir, "ours")
            harness.call("sftp_download_file", {"connectionId": conn, "remotePath": source,
                                                "localPath": copy}, timeout=3600)
            copies = [(source, copy)]
        else:
            # An upload is at most 128 MiB a file: the files of one upload_local call.
            target = remote_folder(env, "ours")
            harness.call("sftp_upload_local", {"connectionId": conn, "remoteDir": target,
                                               "localPaths": parts}, timeout=3600)
            copies = [(p, os.path.join(target, os.path.basename(p))) for p in parts]
        elapsed = time.monotonic() - start
        return elapsed, harness.peak_rss_mb(), copies
    except RuntimeError as e:
        fixture_reset(str(e))
    finally:
        harness.close()


def remote_folder(env, name):
    # Per run: another run of the benchmark may use the shared folder at the same time.
    path = os.path.join(FILES, f"{name}-{os.getpid()}")
    subprocess.run(["rm", "-rf", path])
    os.makedirs(path)
    user = pwd.getpwnam(env["USER"])
    os.chown(path, user.pw_uid, user.pw_gid)
    return path


def theirs(env, port, direction, source, local_dir, parts):
    """Seconds and peak RSS (MB) of OpenSSH's sftp for the same transfer."""
    if direction == "download":
        copy = os.path.join(local_dir, "theirs")
        batch, copies = f"get {source} {copy}\n", [(source, copy)]
    else:
        target = remote_folder(env, "theirs")
        batch = "".join(f"put {p} {target}/\n" for p in parts)
        copies = [(p, os.path.join(target, os.path.basename(p))) for p in parts]
    command = ["sftp", "-q", "-b", "-", "-c", CIPHER, "-o", "StrictHostKeyChecking=no",
               "-o", "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes", "-i", private_key(env),
               "-P", str(port), f"{env['USER']}@127.0.0.1"]
    start = time.monotonic()
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    proc.stdin.write(batch.encode())
    proc.stdin.close()
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.monotonic() - start
    if status != 0:
        fixture_reset(f"sftp exit status {status}")
    return elapsed, usage.ru_maxrss / 1024, copies


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state")
    parser.add_argument("--mb", type=int, default=1024)
    parser.add_argument("--slow-mb", type=int, default=1024)
    parser.add_argument("--servers", default="openssh,dropbear,asyncssh")
    args = parser.parse_args()
    env = fixture_env(args.state)
    work = tempfile.mkdtemp(prefix="vaxel-bench-sftp-")
    rows = []
    relays = []
    try:
        for server, server_port, key in servers(args.state, env, args.servers.split(",")):
            relay, relay_port = start_relay(server_port, 25, work)
            relays.append(relay)
            for label, port, mb in (("loopback", server_port, args.mb),
                                    ("50 ms RTT", relay_port, args.slow_mb)):
                rows += measure(f"{server} {label}", key, env, port, mb)
    finally:
        for relay in relays:
            relay.terminate()
            relay.wait()
        subprocess.run(["rm", "-rf", work, *(os.path.join(FILES, f"{name}-{os.getpid()}")
                                             for name in ("ours", "theirs"))])
    table("SFTP transfers (MiB/s; peak RSS of the harness or of sftp, MB)",
          ["case", "client", "MiB/s", "peak MB", "SHA-256", "vs OpenSSH sftp"], rows)


def measure(label, key, env, port, mb):
    """Rows of one server and link: each direction with both clients."""
    rows = []
    source = test_files(env, mb)
    local_dir = tempfile.mkdtemp(prefix="vaxel-bench-local-", dir="/tmp")
    part_mb = min(mb, 128)
    parts = []
    with open(source, "rb") as f:
        for i in range(max(1, mb // part_mb)):
            parts.append(os.path.join(local_dir, f"part-{i}"))
            with open(parts[-1], "wb") as out:
                out.write(f.read(part_mb << 20))
    for direction in ("download", "upload"):
        figures = {}
        for name in ("vaxel", "OpenSSH sftp"):
            if name == "vaxel":
                elapsed, rss, copies = ours(key, env, port, direction, source, local_dir, parts)
            else:
                elapsed, rss, copies = theirs(env, port, direction, source, local_dir, parts)
            ok = all(digest(a) == digest(b) for a, b in copies)
            for _, copy in copies:
                os.unlink(copy)
            figures[name] = (mb / elapsed, rss, ok)
        ratio = figures["vaxel"][0] / figures["OpenSSH sftp"][0]
        what = f"{mb} MiB" if direction == "download" else f"{len(parts)} x {part_mb} MiB"
        for name, (speed, rss, ok) in figures.items():
            rows.append([f"{label} {direction} {what}", name, f"{speed:.1f}", f"{rss:.0f}",
                         "yes" if ok else "NO", f"{ratio:.2f}x" if name == "vaxel" else ""])
    subprocess.run(["rm", "-rf", local_dir])
    return rows


if __name__ == "__main__":
    main()

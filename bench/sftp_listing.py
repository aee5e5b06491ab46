#!/usr/bin/env python3
"""Listing large folders through the command harness: seconds, the harness's peak RSS and its
RSS after one and after 60 listings, side by side with OpenSSH's sftp listing the same folder;
and the time and peak RSS until a listing of a folder that never ends (a hostile SFTP server,
tests/fixtures/hostile_sftp_server.py, on an sshd of its own) stops at its bound. Prints
figures only. Usage: sftp_listing.py <sshd fixture state folder> [--entries 100000,1000000]"""

import argparse
import os
import pwd
import socket
import subprocess
import tempfile
import time

from bench_common import ROOT, fixture_env, fixture_reset, private_key, table
from sftp_throughput import CIPHER, FileHarness

FILES = "/tmp/vaxel-bench-listing"


def rss_mb(harness, field="VmRSS:"):
    with open(f"/proc/{harness.proc.pid}/status") as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1]) / 1024
    return 0


def folder_of(env, entries):
    path = os.path.join(FILES, str(entries))
    marker = os.path.join(FILES, f"{entries}.done")
    if not os.path.exists(marker):
        subprocess.run(["rm", "-rf", path])
        os.makedirs(path)
        for i in range(entries):
            os.close(os.open(os.path.join(path, f"file-{i:07d}.txt"), os.O_CREAT | os.O_WRONLY))
        open(marker, "w").close()
    user = pwd.getpwnam(env["USER"])
    os.chown(path, user.pw_uid, user.pw_gid)
    return path


def ours(state, env, port, path, repeats):
    harness = FileHarness(state, [port])
    try:
        conn = harness.connection(env, port)
        start = time.monotonic()
        listing = harness.call("sftp_list", {"connectionId": conn, "path": path}, timeout=600)
        first = time.monotonic() - start
        count = len(listing["entries"])
        del listing
        after_one = rss_mb(harness)
        for _ in range(repeats - 1):
            harness.call("sftp_list", {"connectionId": conn, "path": path}, timeout=600)
        return first, count, rss_mb(harness, "VmHWM:"), after_one, rss_mb(harness)
    except RuntimeError as e:
        fixture_reset(str(e))
    finally:
        harness.close()


def theirs(env, port, path):
    command = ["sftp", "-q", "-b", "-", "-c", CIPHER, "-o", "StrictHostKeyChecking=no",
               "-o", "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes", "-i", private_key(env),
               "-P", str(port), f"{env['USER']}@127.0.0.1"]
    start = time.monotonic()
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    proc.stdin.write(f"ls -la {path}\n".encode())
    proc.stdin.close()
    _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        fixture_reset(f"sftp exit status {status}")
    return time.monotonic() - start, usage.ru_maxrss / 1024


def hostile_sshd(state, work):
    """An sshd like the fixture's whose sftp subsystem is the hostile server; its port."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    config = os.path.join(work, "sshd_hostile.config")
    server = os.path.join(ROOT, "tests", "fixtures", "hostile_sftp_server.py")
    with open(os.path.join(state, "sshd_config")) as f, open(config, "w") as out:
        for line in f:
            if line.startswith("Port "):
                line = f"Port {port}\n"
            elif line.startswith("PidFile "):
                line = f"PidFile {work}/sshd_hostile.pid\n"
            elif line.startswith("Subsystem "):
                line = f"Subsystem sftp /usr/bin/python3 {server}\n"
            out.write(line)
    proc = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", config],
                            stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return proc, port
        except OSError:
            time.sleep(0.05)
    proc.kill()
    raise SystemExit("the hostile sshd did not start")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state")
    parser.add_argument("--entries", default="100000,1000000")
    parser.add_argument("--repeats", type=int, default=60)
    args = parser.parse_args()
    env = fixture_env(args.state)
    port = int(env["PORT"])
    rows = []
    for entries in [int(n) for n in args.entries.split(",")]:
        path = folder_of(env, entries)
        first, count, peak, after_one, after_all = ours(args.state, env, port, path, args.repeats)
        rows.append([f"{entries} names", "vaxel", f"{first:.2f}", f"{peak:.0f}",
                     f"{after_one:.0f}", f"{after_all:.0f}", str(count)])
        seconds, peak = theirs(env, port, path)
        rows.append([f"{entries} names", "OpenSSH sftp", f"{seconds:.2f}", f"{peak:.0f}", "", "",
                     ""])
    work = tempfile.mkdtemp(prefix="vaxel-bench-hostile-")
    sshd, hostile_port = hostile_sshd(args.state, work)
    try:
        for path in ("/endless", "/endless-long"):
            harness = FileHarness(args.state, [hostile_port])
            try:
                conn = harness.connection(env, hostile_port)
                start = time.monotonic()
                harness.call("sftp_list", {"connectionId": conn, "path": path}, timeout=600)
                answer = "listed"
            except RuntimeError as e:
                answer = str(e).split("：", 1)[-1]
            seconds = time.monotonic() - start
            rows.append([f"hostile {path}", "vaxel", f"{seconds:.2f}",
                         f"{rss_mb(harness, 'VmHWM:'):.0f}", "", f"{rss_mb(harness):.0f}", answer])
            harness.close()
    finally:
        sshd.terminate()
        sshd.wait()
        subprocess.run(["rm", "-rf", work])
    table(f"SFTP listings (seconds of the first; harness RSS in MB: peak, after one, after "
          f"{args.repeats})", ["case", "client", "seconds", "peak MB", "after 1", "after all",
                               "entries / answer"], rows)


if __name__ == "__main__":
    main()

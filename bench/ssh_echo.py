"""Keystroke echo, measured tightly: one `ssh_write` line written to the command harness's
standard input until its "ssh-data" line is read from its standard output, against OpenSSH's
`ssh -tt` from its standard input to its standard output. Both run the same remote
`stty raw -echo; cat`, so the echo is cat's and not the terminal driver's, and the samples of
the two clients alternate within one run. No reader thread sits in between: each side is read
straight from its pipe with blocking reads.

Usage: python3 bench/ssh_echo.py <sshd fixture state folder> [--samples N]"""

import argparse
import json
import os
import subprocess
import time

from bench_common import Harness, fixture_env, percentile, ssh_command, table

REMOTE = "stty raw -echo; cat"


def harness_side(harness):
    """A function that types one byte and returns the nanoseconds until its echo came back."""
    harness.send("ssh_write", {"sessionId": "bench", "data": REMOTE + "\r"})
    harness.settle()
    fd_in = harness.proc.stdin.fileno()
    fd_out = harness.fd
    line = (json.dumps({"id": 0, "cmd": "ssh_write",
                        "args": {"sessionId": "bench", "data": "x"}}) + "\n").encode()
    pending = b""

    def sample():
        nonlocal pending
        start = time.perf_counter_ns()
        os.write(fd_in, line)
        while True:
            chunk = os.read(fd_out, 1 << 16)
            if not chunk:
                raise RuntimeError("the command harness ended")
            pending += chunk
            *lines, pending = pending.split(b"\n")
            if any(b'"ssh-data"' in item for item in lines):
                return time.perf_counter_ns() - start

    return sample


def openssh_side(env):
    proc = subprocess.Popen(ssh_command(env, REMOTE), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, bufsize=0)
    fd_in, fd_out = proc.stdin.fileno(), proc.stdout.fileno()
    # The first byte comes back once cat runs behind the raw terminal.
    os.write(fd_in, b"w")
    os.read(fd_out, 1 << 16)

    def sample():
        start = time.perf_counter_ns()
        os.write(fd_in, b"x")
        os.read(fd_out, 1 << 16)
        return time.perf_counter_ns() - start

    return proc, sample


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state")
    parser.add_argument("--samples", type=int, default=2000)
    args = parser.parse_args()
    env = fixture_env(args.state)
    harness = Harness()
    proc = None
    try:
        harness.open_session(env)
        ours = harness_side(harness)
        proc, theirs = openssh_side(env)
        for _ in range(100):  # warm-up of both
            ours()
            theirs()
        our_times, their_times = [], []
        for _ in range(args.samples):
            our_times.append(ours() / 1e6)
            their_times.append(theirs() / 1e6)
    finally:
        if proc:
            proc.terminate()
            proc.wait()
        harness.close()

    table(f"Keystroke echo, tight: {args.samples} alternating samples (ms)",
          ["client", "median", "p95", "p99"],
          [[name, f"{percentile(t, 0.5):.3f}", f"{percentile(t, 0.95):.3f}",
            f"{percentile(t, 0.99):.3f}"]
           for name, t in [("vaxel (harness)", our_times), ("OpenSSH ssh -tt", their_times)]])
    for label, fraction in [("median", 0.5), ("p95", 0.95)]:
        ratio = percentile(our_times, fraction) / percentile(their_times, fraction)
        print(f"  {label} ratio {ratio:.2f}x OpenSSH (goal <= 1.25x): "
              f"{'met' if ratio <= 1.25 else 'MISSED'}")


if __name__ == "__main__":
    main()

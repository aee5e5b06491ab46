#!/usr/bin/env python3
"""Terminal output throughput and keystroke echo time of a session through the command
harness, side by side with OpenSSH's client on the same sshd. Prints figures only.
Usage: ssh_throughput.py <sshd fixture state folder> [--mb 200] [--runs 3] [--samples 200]"""

import argparse
import binascii
import os
import select
import subprocess
import time

from bench_common import (Harness, fixture_env, fixture_reset, percentile, pty_bytes, ssh_command,
                          table, test_file, LINE_BYTES)

SENTINEL = b"BENCH-END-42"
CAT_COMMAND = "cat {}; echo BENCH-END-$((6*7))\n"  # the echoed command line never matches
DATA_PREFIX = b'{"event":"ssh-data","payload":{"sessionId":"bench","data":"'


def harness_cat(harness, path):
    """Decoded ssh-data bytes per second from the typed command to the sentinel."""
    received = 0
    tail = b""
    harness.send("ssh_write", {"sessionId": "bench", "data": CAT_COMMAND.format(path)})
    start = time.monotonic()
    done = False
    while not done:
        for line in harness.raw_lines(30):
            if line.startswith(DATA_PREFIX):
                data = binascii.a2b_base64(line[len(DATA_PREFIX):-3])
                received += len(data)
                tail = tail[-len(SENTINEL):] + data
                done = done or SENTINEL in tail
    elapsed = time.monotonic() - start
    harness.settle()
    return received, elapsed


def openssh_cat(env, path):
    """Bytes per second of `ssh -tt host cat file`, from its first output byte to its last."""
    proc = subprocess.Popen(ssh_command(env, "cat", path), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE)
    fd = proc.stdout.fileno()
    received = 0
    start = end = None
    while chunk := os.read(fd, 1 << 20):
        end = time.monotonic()
        start = start or end
        received += len(chunk)
    if proc.wait() != 0 or start is None:
        fixture_reset(f"ssh exit status {proc.returncode}")
    return received, end - start


def echo_times(write, wait_for_echo, samples):
    """Milliseconds from one typed byte to its echo, typed into `cat` behind the remote pty."""
    times = []
    for _ in range(samples):
        start = time.perf_counter()
        write(b"x")
        wait_for_echo()
        times.append((time.perf_counter() - start) * 1000)
        time.sleep(0.005)
    return times


def harness_echo(harness, samples):
    harness.send("ssh_write", {"sessionId": "bench", "data": "cat > /dev/null\n"})
    harness.settle()

    def wait_for_echo():
        while not any(line.startswith(DATA_PREFIX) for line in harness.raw_lines(5)):
            pass

    times = echo_times(lambda b: harness.send("ssh_write", {"sessionId": "bench",
                                                            "data": b.decode()}),
                       wait_for_echo, samples)
    harness.send("ssh_write", {"sessionId": "bench", "data": "\x03"})
    harness.settle()
    return times


def openssh_echo(env, samples):
    proc = subprocess.Popen(ssh_command(env, "cat", ">", "/dev/null"),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    fd = proc.stdout.fileno()

    def write(data):
        proc.stdin.write(data)
        proc.stdin.flush()

    def wait_for_echo():
        while not select.select([fd], [], [], 5)[0] or not os.read(fd, 65536):
            pass

    write(b"warm-up\n")
    wait_for_echo()
    time.sleep(0.5)
    while select.select([fd], [], [], 0.2)[0]:
        os.read(fd, 65536)
    times = echo_times(write, wait_for_echo, samples)
    proc.terminate()
    proc.wait()
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state")
    parser.add_argument("--mb", type=int, default=200)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--samples", type=int, default=200)
    args = parser.parse_args()
    env = fixture_env(args.state)
    path = test_file(f"cat-{args.mb:03d}m.txt", args.mb * 1_000_000 // LINE_BYTES)
    expected = pty_bytes(path)

    harness = Harness()
    try:
        harness.open_session(env)
        ours, theirs = [], []
        for _ in range(args.runs):
            received, elapsed = harness_cat(harness, path)
            ours.append(received / elapsed / 1e6)
            received, elapsed = openssh_cat(env, path)
            if received != expected:
                print(f"  OpenSSH delivered {received} bytes, expected {expected}")
            theirs.append(received / elapsed / 1e6)
        our_echo = harness_echo(harness, args.samples)
        their_echo = openssh_echo(env, args.samples)
    finally:
        harness.close()

    best_ours, best_theirs = max(ours), max(theirs)
    table(f"Output throughput: cat of {os.path.getsize(path) / 1e6:.0f} MB through a pty, "
          f"best of {args.runs} (MB/s)",
          ["client", "runs", "best"],
          [["vaxel (harness)", " ".join(f"{v:.0f}" for v in ours), f"{best_ours:.0f}"],
           ["OpenSSH ssh -tt", " ".join(f"{v:.0f}" for v in theirs), f"{best_theirs:.0f}"]])
    print(f"  ratio {best_ours / best_theirs:.2f}x OpenSSH (goal >= 0.80x): "
          f"{'met' if best_ours >= 0.8 * best_theirs else 'MISSED'}")

    table(f"Keystroke echo: {args.samples} samples (ms)",
          ["client", "median", "p95", "max"],
          [[name, f"{percentile(t, 0.5):.3f}", f"{percentile(t, 0.95):.3f}", f"{max(t):.3f}"]
           for name, t in [("vaxel (harness)", our_echo), ("OpenSSH ssh -tt", their_echo)]])
    for label, fraction in [("median", 0.5), ("p95", 0.95)]:
        ratio = percentile(our_echo, fraction) / percentile(their_echo, fraction)
        print(f"  {label} ratio {ratio:.2f}x OpenSSH (goal <= 1.20x): "
              f"{'met' if ratio <= 1.2 else 'MISSED'}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Terminal output throughput and keystroke echo time of a session through the command
harness, side by side with OpenSSH's client on the same sshd. Prints figures only.
Also ten sessions flooding at once (`seq`) with markers typed into them meanwhile: aggregate
throughput and the markers' echo times, against ten `ssh -tt` at once.
Usage: ssh_throughput.py <sshd fixture state folder> [--mb 200] [--runs 3] [--samples 200]
       [--floods 10] [--flood-lines 10000000] [--markers 60] [--only-floods]"""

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


FLOOD_COMMAND = "seq 1 {}; echo FLOOD-END-$((6*7))\r"
FLOOD_END = b"FLOOD-END-42"
EVENT_DATA = b'{"event":"ssh-data","payload":{"sessionId":"'
MARKER_GAP = 0.1  # seconds between two typed markers, round the sessions
ECHO_LIMIT = 15   # seconds a marker may take before it counts as lost


def flood_bytes(count):
    """What `seq 1 count` puts through a pseudo-terminal."""
    digits = sum(d * (min(count, 10 ** d - 1) - 10 ** (d - 1) + 1)
                 for d in range(1, len(str(count)) + 1))
    return digits + 2 * count


class Markers:
    """Markers typed into flooding sessions and the time until the terminal driver's echo of
    each came back in that session's output."""

    def __init__(self, sessions, count, start):
        self.plan = [(start + 0.3 + k * MARKER_GAP, sessions[k % len(sessions)],
                      f"#mk{k:03d}#".encode()) for k in range(count)]
        self.sent = {s: {} for s in sessions}  # session -> marker -> time typed
        self.echo_ms = []
        self.tails = {s: b"" for s in sessions}
        self.last_typed = start

    def due(self, now, flooding):
        """The markers to type now; one for a session whose flood has ended is left out."""
        while self.plan and self.plan[0][0] <= now:
            _, session, marker = self.plan.pop(0)
            if not flooding(session):
                continue
            self.sent[session][marker] = now
            self.last_typed = now
            yield session, marker

    def wait(self, now):
        return max(0.0, min(self.plan[0][0] - now, 0.05)) if self.plan else 0.05

    def seen(self, session, data, now):
        """Notes the echoes in `data`; true when it holds the end of the flood. Only the seam
        with the chunk before is copied: the reader must stay faster than both clients."""
        tail = self.tails[session]
        seam = tail + data[:32]
        self.tails[session] = (tail + data)[-32:] if len(data) < 32 else data[-32:]

        def has(needle):
            return needle in seam or needle in data

        for marker in [m for m in self.sent[session] if has(m)]:
            self.echo_ms.append((now - self.sent[session].pop(marker)) * 1000)
        return has(FLOOD_END)

    def done(self, now):
        waiting = any(self.sent.values())
        return not self.plan and (not waiting or now > self.last_typed + ECHO_LIMIT)


class DataReader:
    """The "ssh-data" events of the harness's output, decoded straight out of the read buffer;
    other lines are skipped."""

    def __init__(self, fd):
        self.fd = fd
        self.pending = bytearray()

    def data(self, timeout):
        if not select.select([self.fd], [], [], timeout)[0]:
            return
        chunk = os.read(self.fd, 1 << 22)
        if not chunk:
            raise RuntimeError("the command harness ended")
        self.pending += chunk
        view, pos = memoryview(self.pending), 0
        while (end := self.pending.find(b"\n", pos)) >= 0:
            if self.pending.startswith(EVENT_DATA, pos):
                cut = self.pending.find(b'","data":"', pos, end)
                session = bytes(view[pos + len(EVENT_DATA):cut]).decode()
                yield session, binascii.a2b_base64(view[cut + 10:end - 3])
            pos = end + 1
        view.release()
        del self.pending[:pos]


def harness_floods(harness, sessions, count, markers):
    """Bytes, seconds and echo times of `seq` in every session at once."""
    start = time.monotonic()
    for s in sessions:
        harness.send("ssh_write", {"sessionId": s, "data": FLOOD_COMMAND.format(count)})
    typed = Markers(sessions, markers, start)
    reader = DataReader(harness.fd)
    received, ended, last = 0, set(), start
    while len(ended) < len(sessions) or not typed.done(time.monotonic()):
        if time.monotonic() > start + 600:
            break
        for s, marker in typed.due(time.monotonic(), lambda s: s not in ended):
            harness.send("ssh_write", {"sessionId": s, "data": marker.decode()})
        for session, data in reader.data(typed.wait(time.monotonic())):
            received += len(data)
            if typed.seen(session, data, time.monotonic()) and session not in ended:
                ended.add(session)
                last = time.monotonic()
    harness.settle()
    return received, last - start, typed


def openssh_floods(env, sessions, count, markers):
    """The same with one `ssh -tt host seq` per session."""
    start = time.monotonic()
    procs = {s: subprocess.Popen(ssh_command(env, "seq", "1", str(count), ";", "echo",
                                             "FLOOD-END-$((6*7))"),
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
             for s in sessions}
    by_fd = {p.stdout.fileno(): s for s, p in procs.items()}
    typed = Markers(sessions, markers, start)
    received, last = 0, start
    while by_fd or not typed.done(time.monotonic()):
        for s, marker in typed.due(time.monotonic(), lambda s: s in by_fd.values()):
            procs[s].stdin.write(marker)
        ready = select.select(list(by_fd), [], [], typed.wait(time.monotonic()))[0]
        now = time.monotonic()
        for fd in ready:
            data = os.read(fd, 1 << 20)
            if not data:
                del by_fd[fd]
                last = now
                continue
            received += len(data)
            typed.seen(by_fd[fd], data, now)
    for p in procs.values():
        p.stdin.close()
        p.wait()
    return received, last - start, typed


def report_floods(sessions, count, ours, theirs):
    rows = []
    for name, (received, seconds, typed) in [("vaxel (harness)", ours), ("OpenSSH ssh -tt", theirs)]:
        echo = typed.echo_ms or [float("nan")]
        rows.append([name, f"{received / 1e6:.0f}", f"{seconds:.1f}",
                     f"{received / seconds / 1e6:.0f}",
                     f"{len(typed.echo_ms)}/{len(typed.echo_ms) + sum(map(len, typed.sent.values()))}",
                     f"{percentile(echo, 0.5):.1f}", f"{percentile(echo, 0.95):.1f}",
                     f"{max(echo):.1f}"])
    table(f"{sessions} floods at once: seq 1 {count} in each ({sessions * flood_bytes(count) / 1e6:.0f}"
          f" MB through the ptys), markers typed meanwhile",
          ["client", "MB", "s", "MB/s", "echoed", "echo median ms", "p95", "max"], rows)
    ratio = (ours[0] / ours[1]) / (theirs[0] / theirs[1])
    print(f"  aggregate throughput {ratio:.2f}x ten ssh -tt (goal >= 1.00x): "
          f"{'met' if ratio >= 1.0 else 'MISSED'}")
    lost = sum(map(len, ours[2].sent.values()))
    print(f"  markers not echoed within {ECHO_LIMIT} s: {lost} (goal 0): "
          f"{'met' if lost == 0 else 'MISSED'}")
    if ours[2].echo_ms and theirs[2].echo_ms:
        p95 = percentile(ours[2].echo_ms, 0.95) / percentile(theirs[2].echo_ms, 0.95)
        print(f"  echo p95 {p95:.2f}x ssh -tt's (goal <= 1.00x): {'met' if p95 <= 1.0 else 'MISSED'}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state")
    parser.add_argument("--mb", type=int, default=200)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--samples", type=int, default=200)
    parser.add_argument("--floods", type=int, default=10, help="sessions flooding at once; 0: none")
    parser.add_argument("--flood-lines", type=int, default=10_000_000)
    parser.add_argument("--markers", type=int, default=60)
    parser.add_argument("--only-floods", action="store_true")
    args = parser.parse_args()
    env = fixture_env(args.state)
    path = test_file(f"cat-{args.mb:03d}m.txt", args.mb * 1_000_000 // LINE_BYTES)
    expected = pty_bytes(path)

    if args.floods:
        harness = Harness()
        try:
            sessions = harness.open_sessions(env, args.floods)
            ours = harness_floods(harness, sessions, args.flood_lines, args.markers)
        finally:
            harness.close()
        theirs = openssh_floods(env, sessions, args.flood_lines, args.markers)
        report_floods(args.floods, args.flood_lines, ours, theirs)
    if args.only_floods:
        return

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

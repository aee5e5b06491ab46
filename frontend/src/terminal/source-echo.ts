// The shell integration's source line is typed into the new shell at once, before the shell's
// line editor runs, so the terminal driver echoes it a first time at the very start of the
// output; the line editor echoes it again on the prompt line, and only that second echo is
// what the integration script erases. This filter drops the first one.

const encoder = new TextEncoder();
/** The driver's echo of each source line: the typed carriage return comes back as CR LF. */
const ECHOES = [". ~/.vaxel_ssh_rc.sh", ". ~/.vaxel_ssh_rc", "source ~/.vaxel_ssh_rc.fish"].map(
    (line) => encoder.encode(`${line}\r\n`),
);

export class SourceEchoFilter {
    private m_held: Uint8Array = new Uint8Array(0);
    private m_done = false;

    /** The bytes to show for this chunk of output; some may be held back until the next one. */
    feed(chunk: Uint8Array): Uint8Array {
        if (this.m_done) return chunk;
        const seen = this.m_held.length === 0 ? chunk : concat(this.m_held, chunk);
        let partial = false;
        for (const echo of ECHOES) {
            const n = Math.min(echo.length, seen.length);
            if (!startsWith(seen, echo, n)) continue;
            if (n === echo.length) {
                this.finish();
                return seen.subarray(echo.length);
            }
            partial = true;
        }
        if (partial) {
            this.m_held = seen;
            return new Uint8Array(0);
        }
        this.finish();
        return seen;
    }

    /** Whatever is held back, for the end of the stream. */
    flush(): Uint8Array {
        const held = this.m_held;
        this.finish();
        return held;
    }

    private finish(): void {
        this.m_done = true;
        this.m_held = new Uint8Array(0);
    }
}

function startsWith(bytes: Uint8Array, prefix: Uint8Array, length: number): boolean {
    for (let i = 0; i < length; i += 1) if (bytes[i] !== prefix[i]) return false;
    return true;
}

function concat(a: Uint8Array, b: Uint8Array): Uint8Array {
    const joined = new Uint8Array(a.length + b.length);
    joined.set(a);
    joined.set(b, a.length);
    return joined;
}

// Pure text helpers of the terminal view: cleaning, OSC 7 paths, base64 and screen text.

const WHITE_SPACE = "\\u0009-\\u000d\\u0020\\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000";
const TRIM = new RegExp(`^[${WHITE_SPACE}]+|[${WHITE_SPACE}]+$`, "g");

/** Trims the characters with the Unicode White_Space property at both ends. */
export function trimWhiteSpace(text: string): string {
    return text.replace(TRIM, "");
}

/**
 * Makes a text from the outside safe to print into the terminal: C0, DEL and C1 controls
 * (a C1 CSI or OSC would otherwise start an escape sequence) become spaces.
 */
export function cleanTerminalText(text: string): string {
    return trimWhiteSpace(text.replace(/[\u0000-\u001f\u007f-\u009f]/g, " "));
}

export function parseOsc7Path(text: string): string | null {
    const trimmed = trimWhiteSpace(text);
    if (trimmed.slice(0, 7).toLowerCase() !== "file://") return null;
    const rest = trimmed.slice(7);
    const slash = rest.indexOf("/");
    if (slash < 0) return null;
    let path = rest.slice(slash);
    const cut = path.search(/[?#]/);
    if (cut >= 0) path = path.slice(0, cut);
    try {
        path = decodeURIComponent(path);
    } catch {
        // Keeps the undecoded text, e.g. a literal "100%".
    }
    if (!path.startsWith("/")) path = `/${path}`;
    path = path.replace(/\/{2,}/g, "/");
    if (path.length > 1) path = path.replace(/\/+$/, "");
    return path === "" ? "/" : path;
}

type FromBase64 = (text: string, options: { lastChunkHandling: "strict" }) => Uint8Array;
const STRICT_BASE64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;

/**
 * Decodes standard padded base64; null when the text is not valid base64. The web view's own
 * decoder refuses a malformed text itself; a whole-text check before atob cost far more CPU
 * than the output it guarded, so the check only serves runtimes without that decoder.
 */
export function decodeBase64(text: string, native = nativeFromBase64()): Uint8Array | null {
    try {
        if (native) return native(text, { lastChunkHandling: "strict" });
        if (!STRICT_BASE64.test(text)) return null;
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
        return bytes;
    } catch {
        return null;
    }
}

function nativeFromBase64(): FromBase64 | null {
    const decoder = (Uint8Array as unknown as { fromBase64?: FromBase64 }).fromBase64;
    return typeof decoder === "function" ? decoder.bind(Uint8Array) : null;
}

/** One array holding the chunks in order (the chunk itself when there is only one). */
export function joinChunks(chunks: readonly Uint8Array[]): Uint8Array {
    if (chunks.length === 1) return chunks[0];
    let length = 0;
    for (const chunk of chunks) length += chunk.length;
    const joined = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
        joined.set(chunk, at);
        at += chunk.length;
    }
    return joined;
}

/** The number of bytes a base64 text stands for (what the back end counts as sent). */
export function base64ByteLength(text: string): number {
    const padding = text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0;
    return Math.max(0, Math.floor((text.length * 3) / 4) - padding);
}

/** Holds a requested line count to 10..500 (rounded down). */
export function recentLineCount(requested: number): number {
    const count = Math.floor(Number(requested));
    if (!Number.isFinite(count)) return 10;
    return Math.min(500, Math.max(10, count));
}

/**
 * The last `requested` lines of a buffer (already read as texts), trailing blanks of each line
 * removed and blank lines at the end dropped.
 */
export function recentOutputText(lines: readonly string[], requested: number): string {
    const count = recentLineCount(requested);
    const tail = lines.slice(Math.max(0, lines.length - count)).map((line) => line.replace(/\s+$/, ""));
    while (tail.length > 0 && tail[tail.length - 1] === "") tail.pop();
    return tail.join("\n");
}

export function connectFailureLine(errorText: string): string {
    return `\r\n\x1b[38;5;203m[Vaxel SSH] 连接失败：${cleanTerminalText(errorText)}\x1b[0m\r\n`;
}

export function exitLine(message: string, code: number | null | undefined, signal: string | null | undefined): string {
    let suffix = "";
    if (signal !== null && signal !== undefined) suffix = ` · 信号 ${cleanTerminalText(signal)}`;
    else if (code !== null && code !== undefined) suffix = ` · 退出码 ${cleanTerminalText(String(code))}`;
    return `\r\n\x1b[38;5;244m[Vaxel SSH] ${cleanTerminalText(message)}${suffix}\x1b[0m\r\n`;
}

// A read-only look at each open terminal for the end-to-end tests, which cannot read text off
// the WebGL canvas: the last lines of the active buffer, the grid, the cursor and the colours.
// It exists only while the window is driven by automation: other page script has no reason to
// read what the terminals show.
import type { Terminal } from "@xterm/xterm";

export interface TerminalSnapshot {
    cols: number;
    rows: number;
    buffer: "normal" | "alternate";
    length: number;
    viewportY: number;
    cursorX: number;
    cursorY: number;
    background: string | undefined;
    foreground: string | undefined;
    /** The buffer line of lines[0]. */
    first: number;
    /** The last `lines` lines up to the cursor or the last text, trailing blanks removed. */
    lines: string[];
}

type Probe = (lines?: number) => TerminalSnapshot;

declare global {
    interface Window {
        __vaxelTerminals?: Record<string, Probe>;
    }
}

export function exposeTerminal(sessionId: string, terminal: Terminal): () => void {
    if (window.__VAXEL__?.automation !== true) return () => {};
    const probes = (window.__vaxelTerminals ??= {});
    const probe: Probe = (count = 200) => {
        const buffer = terminal.buffer.active;
        const text = (y: number) => buffer.getLine(y)?.translateToString(true) ?? "";
        // The screen's blank rows below the cursor are left out.
        let end = buffer.length;
        while (end > buffer.baseY + buffer.cursorY + 1 && text(end - 1) === "") end -= 1;
        const first = Math.max(0, end - count);
        const lines: string[] = [];
        for (let y = first; y < end; y += 1) lines.push(text(y));
        return {
            cols: terminal.cols,
            rows: terminal.rows,
            buffer: buffer.type,
            length: buffer.length,
            viewportY: buffer.viewportY,
            cursorX: buffer.cursorX,
            cursorY: buffer.baseY + buffer.cursorY,
            background: terminal.options.theme?.background,
            foreground: terminal.options.theme?.foreground,
            first,
            lines,
        };
    };
    probes[sessionId] = probe;
    return () => {
        if (probes[sessionId] === probe) delete probes[sessionId];
    };
}

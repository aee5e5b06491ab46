// Paints highlight rules over a terminal's display with decorations; the buffer is untouched.
import type { IBufferCell, IDecoration, IDisposable, IMarker, Terminal } from "@xterm/xterm";
import type { HighlightRule } from "./highlight-rules";
import {
    HighlightMatcher,
    mapTextToCells,
    matchCellRange,
    matchSignature,
    resolveRuleColor,
    type HighlightMatch,
    type LineCell,
} from "./highlight-matcher";
import type { TerminalPalette } from "./terminal-colors";

const WINDOW_LINES = 800;
const SCAN_DELAY_MS = 70;
const FIRST_SCAN_DELAY_MS = 30;
const RESCAN_DELAY_MS = 35;

interface LineEntry {
    marker: IMarker;
    decorations: IDecoration[];
    signature: string;
}

export class HighlightOverlay {
    private m_rules: readonly HighlightRule[];
    private m_palette: TerminalPalette;
    private m_matcher: HighlightMatcher;
    private m_entries = new Set<LineEntry>();
    private m_timer: ReturnType<typeof setTimeout> | undefined;
    private m_frame: number | undefined;
    private m_lastBottom: number | null = null;
    private m_fullScan = true;
    private m_disposed = false;
    private readonly m_subscriptions: IDisposable[];
    private m_cell: IBufferCell | undefined;
    private m_lineFeeds = 0;

    constructor(private readonly m_terminal: Terminal, rules: readonly HighlightRule[], palette: TerminalPalette) {
        this.m_rules = rules;
        this.m_palette = palette;
        this.m_matcher = new HighlightMatcher(rules);
        this.m_subscriptions = [
            m_terminal.onWriteParsed(() => this.schedule(SCAN_DELAY_MS)),
            m_terminal.onResize(() => this.resetAndRescan()),
            m_terminal.onLineFeed(() => (this.m_lineFeeds += 1)),
        ];
        this.schedule(FIRST_SCAN_DELAY_MS);
    }

    update(rules: readonly HighlightRule[], palette: TerminalPalette): void {
        if (this.m_disposed) return;
        this.m_rules = rules;
        this.m_palette = palette;
        this.m_matcher = new HighlightMatcher(this.m_rules);
        this.clearAll();
        this.resetAndRescan();
    }

    dispose(): void {
        this.m_disposed = true;
        if (this.m_timer !== undefined) clearTimeout(this.m_timer);
        if (this.m_frame !== undefined) cancelAnimationFrame(this.m_frame);
        this.m_timer = undefined;
        this.m_frame = undefined;
        for (const subscription of this.m_subscriptions) subscription.dispose();
        this.clearAll();
    }

    // The scan waits for the next frame after the delay: during a flood it then sees the lines
    // about to be painted rather than ones that scroll away before any frame, and a hidden page
    // (no frames) does no highlighting work until it is shown again.
    private schedule(delay: number): void {
        if (this.m_disposed || this.m_timer !== undefined || this.m_frame !== undefined) return;
        this.m_timer = setTimeout(() => {
            this.m_timer = undefined;
            if (typeof requestAnimationFrame !== "function") return this.runScan();
            this.m_frame = requestAnimationFrame(() => {
                this.m_frame = undefined;
                this.runScan();
            });
        }, delay);
    }

    private runScan(): void {
        try {
            this.scan();
        } catch {
            // A failed scan only loses highlights until the next one.
        }
    }

    private resetAndRescan(): void {
        this.clearAll();
        this.m_lastBottom = null;
        this.m_fullScan = true;
        this.schedule(RESCAN_DELAY_MS);
    }

    private removeEntry(entry: LineEntry): void {
        this.m_entries.delete(entry);
        for (const decoration of entry.decorations) safely(() => decoration.dispose());
        safely(() => entry.marker.dispose());
    }

    private clearAll(): void {
        for (const entry of Array.from(this.m_entries)) this.removeEntry(entry);
    }

    private scan(): void {
        if (this.m_disposed) return;
        const terminal = this.m_terminal;
        const buffer = terminal.buffer.active;
        if (buffer.type === "alternate") {
            this.clearAll();
            this.m_fullScan = true;
            return;
        }
        const top = buffer.baseY;
        const bottom = Math.min(buffer.length, top + terminal.rows);
        const windowTop = Math.max(0, bottom - WINDOW_LINES);

        const byLine = new Map<number, LineEntry>();
        for (const entry of Array.from(this.m_entries)) {
            const line = entry.marker.line;
            if (entry.marker.isDisposed || line < windowTop || line >= bottom) this.removeEntry(entry);
            else byLine.set(line, entry);
        }
        if (this.m_matcher.ruleCount === 0) {
            this.clearAll();
            this.m_lastBottom = bottom;
            return;
        }
        // More than a screen written since the last scan, with the view at the bottom: the
        // lines scroll away unread, while any decoration on screen makes the emulator look up
        // every cell it draws (a fifth of its rate in a flood). Colour again once it calms.
        const fed = this.m_lineFeeds;
        this.m_lineFeeds = 0;
        if (fed > terminal.rows && buffer.viewportY === buffer.baseY) {
            this.clearAll();
            this.m_fullScan = true;
            this.schedule(SCAN_DELAY_MS);
            return;
        }

        let first = top;
        if (this.m_fullScan || this.m_lastBottom === null || this.m_lastBottom > bottom) first = windowTop;
        else if (this.m_lastBottom < bottom) first = Math.min(top, this.m_lastBottom);
        first = Math.max(windowTop, Math.min(first, bottom - 1));
        this.m_fullScan = false;

        this.m_matcher.beginScan();
        for (let y = first; y < bottom; y += 1) {
            try {
                this.scanLine(y, byLine.get(y));
            } catch {
                // Marker or decoration failures only cost this line its highlights.
            }
        }
        this.m_lastBottom = bottom;
    }

    private scanLine(y: number, entry: LineEntry | undefined): void {
        const terminal = this.m_terminal;
        const buffer = terminal.buffer.active;
        const line = buffer.getLine(y);
        if (!line) return;
        const matches = this.m_matcher.matchLine(line.translateToString(true));
        if (matches.length === 0) {
            if (entry) this.removeEntry(entry);
            return;
        }
        const signature = matchSignature(matches);
        if (entry && entry.signature === signature) return;

        let marker = entry?.marker;
        if (entry) {
            for (const decoration of entry.decorations) safely(() => decoration.dispose());
            this.m_entries.delete(entry);
        } else {
            marker = terminal.registerMarker(y - (buffer.baseY + buffer.cursorY));
        }
        if (!marker) return;

        const cells: LineCell[] = [];
        for (let x = 0; x < line.length; x += 1) {
            this.m_cell = line.getCell(x, this.m_cell);
            if (!this.m_cell) break;
            cells.push({ chars: this.m_cell.getChars(), width: this.m_cell.getWidth() });
        }
        const decorations = this.decorate(marker, cells, matches);
        if (decorations.length === 0) {
            safely(() => marker!.dispose());
            return;
        }
        this.m_entries.add({ marker, decorations, signature });
    }

    private decorate(marker: IMarker, cells: LineCell[], matches: HighlightMatch[]): IDecoration[] {
        const toCell = mapTextToCells(cells);
        const decorations: IDecoration[] = [];
        for (const match of matches) {
            const range = matchCellRange(toCell, match);
            if (!range) continue;
            const decoration = this.m_terminal.registerDecoration({
                marker,
                x: range.col,
                width: range.width,
                foregroundColor: resolveRuleColor(match.color, this.m_palette),
                layer: "bottom",
            });
            if (decoration) decorations.push(decoration);
        }
        return decorations;
    }
}

function safely(action: () => void): void {
    try {
        action();
    } catch {
        // Disposing twice or after the terminal went away is harmless.
    }
}

// One terminal session as the page sees it: the emulator, its add-ons and the back end's events.
// Kept outside React so that output bytes go straight into the emulator.
import { Terminal, type IDisposable, type ITerminalOptions } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import { WebglAddon } from "@xterm/addon-webgl";
import {
    acknowledgeOutput,
    errorText,
    managedSubscription,
    sshConnect,
    sshDisconnect,
    sshResize,
    sshWrite,
    type SshEventMap,
    type Unlisten,
} from "../bridge/command-client";
import { CursorBlinkTimeout } from "./cursor-blink";
import { HighlightOverlay } from "./highlight-overlay";
import type { HighlightRule } from "./highlight-rules";
import { clipboardAction } from "./clipboard-keys";
import { InputOriginTracker, routeInput } from "./input-origin";
import type { TerminalPalette } from "./terminal-colors";
import { SourceEchoFilter } from "./source-echo";
import { registerTerminalOutput } from "./terminal-output-registry";
import { exposeTerminal } from "./terminal-probe";
import {
    base64ByteLength,
    connectFailureLine,
    decodeBase64,
    exitLine,
    joinChunks,
    parseOsc7Path,
    recentLineCount,
    recentOutputText,
} from "./terminal-text";
import { buildTerminalTheme } from "./terminal-theme";

export type LocalStatus = "connecting" | "connected" | "error" | "disconnected";

/** What the session reads from its view's latest properties. */
export interface SessionInputs {
    active: boolean;
    focused: boolean;
    palette: TerminalPalette;
    terminalBackgroundAlpha: number;
    highlightRules: readonly HighlightRule[];
    broadcastEnabled: boolean;
    broadcastTargetIds: readonly string[];
    onStatus: (sessionId: string, status: LocalStatus, message: string) => void;
    onInput?: (data: string) => void;
    onCwdReported?: (sessionId: string, path: string) => void;
}

export interface SessionHooks {
    inputs: () => SessionInputs;
    /** An error text of undefined keeps the one shown so far. */
    onLocalStatus: (status: LocalStatus, errorText?: string | null) => void;
}

export const TERMINAL_OPTIONS: ITerminalOptions = {
    fontFamily:
        '"JetBrains Mono", "Cascadia Mono", "Cascadia Code", "SFMono-Regular", Consolas, "Liberation Mono", "Microsoft YaHei Mono", monospace',
    fontSize: 14,
    fontWeight: "400",
    fontWeightBold: "600",
    lineHeight: 1.32,
    letterSpacing: 0,
    cursorStyle: "bar",
    cursorWidth: 2,
    cursorBlink: true,
    scrollback: 10000,
    smoothScrollDuration: 60,
    drawBoldTextInBrightColors: true,
    minimumContrastRatio: 1,
    allowTransparency: true,
    allowProposedApi: true,
    altClickMovesCursor: false,
    macOptionIsMeta: true,
    // A link the server writes (OSC 8) opens nothing: the default handler would ask with
    // window.confirm, which here is an asynchronous message box, and then open the server's URL.
    linkHandler: { activate: () => undefined },
};


export class TerminalSession {
    readonly terminal: Terminal;
    private readonly m_fit = new FitAddon();
    private m_overlay: HighlightOverlay | null = null;
    private m_connected = false;
    private m_disposed = false;
    /** Set once the session failed or exited, so a late connect success cannot revive input. */
    private m_ended = false;
    private m_refitFrame: number | undefined;
    private m_observer: ResizeObserver | null = null;
    private m_handlers: IDisposable[] = [];
    private m_domCleanup: Array<() => void> = [];
    private m_unlisten: Unlisten[] = [];
    private m_unregisterOutput: (() => void) | null = null;
    private m_unexpose: (() => void) | null = null;
    private readonly m_origin = new InputOriginTracker();
    /** Output of the delivery being run, written together once it has run. */
    private m_pending: Uint8Array[] = [];
    private m_pendingCount = 0;
    private m_flushQueued = false;
    private readonly m_echo = new SourceEchoFilter();

    constructor(
        private readonly m_host: HTMLElement,
        readonly sessionId: string,
        private readonly m_connectionId: string,
        private readonly m_hooks: SessionHooks,
    ) {
        const inputs = m_hooks.inputs();
        this.terminal = new Terminal({
            ...TERMINAL_OPTIONS,
            theme: buildTerminalTheme(inputs.palette, inputs.terminalBackgroundAlpha),
        });
    }

    get connected(): boolean {
        return this.m_connected;
    }

    start(): void {
        const terminal = this.terminal;
        const inputs = this.m_hooks.inputs();
        this.m_hooks.onLocalStatus("connecting", null);
        this.m_handlers.push(terminal.parser.registerOscHandler(7, (text) => this.onOsc7(text)));
        terminal.loadAddon(this.m_fit);
        terminal.open(this.m_host);
        this.m_overlay = new HighlightOverlay(terminal, inputs.highlightRules, inputs.palette);
        this.m_unregisterOutput = registerTerminalOutput(this.sessionId, (lines) => this.recentOutput(lines));
        this.m_unexpose = exposeTerminal(this.sessionId, terminal);
        this.loadWebgl();
        if (inputs.active) this.fit();
        this.installInputHandlers();
        this.watchHostSize();
        void this.subscribeAndConnect();
    }

    dispose(): void {
        if (this.m_disposed) return;
        this.m_disposed = true;
        this.m_connected = false;
        if (this.m_refitFrame !== undefined) cancelAnimationFrame(this.m_refitFrame);
        this.m_refitFrame = undefined;
        this.m_observer?.disconnect();
        this.m_observer = null;
        for (const handler of this.m_handlers) handler.dispose();
        this.m_handlers = [];
        for (const cleanup of this.m_domCleanup) cleanup();
        this.m_domCleanup = [];
        for (const unlisten of this.m_unlisten) unlisten();
        this.m_unlisten = [];
        void sshDisconnect(this.sessionId);
        this.m_overlay?.dispose();
        this.m_overlay = null;
        this.m_unregisterOutput?.();
        this.m_unregisterOutput = null;
        this.m_unexpose?.();
        this.m_unexpose = null;
        this.terminal.dispose();
    }

    /** The view became active: refit and tell the back end the real size. */
    activate(): void {
        if (this.m_disposed) return;
        this.fit();
        if (this.m_connected) this.sendSize();
    }

    focus(): void {
        if (!this.m_disposed) this.terminal.focus();
    }

    setTheme(palette: TerminalPalette, alpha: number): void {
        if (!this.m_disposed) this.terminal.options.theme = buildTerminalTheme(palette, alpha);
    }

    updateHighlights(rules: readonly HighlightRule[], palette: TerminalPalette): void {
        this.m_overlay?.update(rules, palette);
    }

    hasSelection(): boolean {
        return !this.m_disposed && this.terminal.hasSelection();
    }

    async copySelection(): Promise<void> {
        if (!this.hasSelection()) return;
        const text = this.terminal.getSelection();
        try {
            await navigator.clipboard.writeText(text);
        } catch {
            copyWithTextArea(text);
        }
        if (!this.m_disposed) this.terminal.clearSelection();
    }

    async pasteClipboard(): Promise<void> {
        let text = "";
        try {
            text = await navigator.clipboard.readText();
        } catch {
            // Falls back to the editing command below.
        }
        // WebKitGTK's asynchronous clipboard read can come back empty for text that another
        // program copied; the paste command reads the system clipboard directly.
        if (!text) text = pasteWithTextArea();
        if (!text || this.m_disposed) return;
        this.m_origin.asUser(() => this.terminal.paste(text));
    }

    private loadWebgl(): void {
        try {
            const webgl = new WebglAddon();
            // Without its context the emulator falls back to its standard renderer.
            webgl.onContextLoss(() => webgl.dispose());
            this.terminal.loadAddon(webgl);
        } catch {
            // No WebGL: the standard renderer stays.
        }
    }

    private fit(): void {
        try {
            this.m_fit.fit();
        } catch {
            // A hidden host has no size to fit to.
        }
    }

    private sendSize(): void {
        const { cols, rows } = this.terminal;
        if (cols >= 1 && rows >= 1) sshResize(this.sessionId, cols, rows).catch(ignore);
    }

    private installInputHandlers(): void {
        const terminal = this.terminal;
        terminal.attachCustomKeyEventHandler((event) => this.onKeyEvent(event));
        this.m_handlers.push(terminal.onData((data) => this.onData(data)));
        this.m_handlers.push(
            terminal.onResize(({ cols, rows }) => {
                if (!this.m_connected || this.m_disposed || cols < 1 || rows < 1) return;
                sshResize(this.sessionId, cols, rows).catch(ignore);
            }),
        );
        const blink = new CursorBlinkTimeout(terminal);
        this.m_domCleanup.push(() => blink.dispose());
        const markUser = () => this.m_origin.markUserEvent();
        const wake = () => blink.activity();
        const markKeydown = (event: KeyboardEvent) => {
            blink.activity();
            // IME keys hand their text over a timer turn later.
            if (event.isComposing || event.keyCode === 229) this.m_origin.markUserEvent();
        };
        const host = this.m_host;
        host.addEventListener("paste", markUser, true);
        host.addEventListener("input", markUser, true);
        host.addEventListener("compositionend", markUser, true);
        host.addEventListener("keydown", markKeydown, true);
        host.addEventListener("pointerdown", wake, true);
        host.addEventListener("focusin", wake, true);
        this.m_domCleanup.push(() => {
            host.removeEventListener("pointerdown", wake, true);
            host.removeEventListener("focusin", wake, true);
            host.removeEventListener("paste", markUser, true);
            host.removeEventListener("input", markUser, true);
            host.removeEventListener("compositionend", markUser, true);
            host.removeEventListener("keydown", markKeydown, true);
        });
    }

    private onKeyEvent(event: KeyboardEvent): boolean {
        if (event.type !== "keydown") {
            if (event.type === "keypress") this.m_origin.markKeyEvent();
            return true;
        }
        const action = clipboardAction(event, this.terminal.hasSelection());
        if (action) {
            event.preventDefault();
            if (action === "copy") void this.copySelection();
            else void this.pasteClipboard();
            return false;
        }
        this.m_origin.markKeyEvent();
        return true;
    }

    private onData(data: string): void {
        if (!this.m_connected || this.m_disposed) return;
        const inputs = this.m_hooks.inputs();
        const route = routeInput(
            this.m_origin.classify(data),
            this.sessionId,
            inputs.broadcastEnabled,
            inputs.broadcastTargetIds,
        );
        if (route.track) inputs.onInput?.(data);
        sshWrite(this.sessionId, data).catch(ignore);
        for (const id of route.broadcastTo) sshWrite(id, data).catch(ignore);
    }

    private onOsc7(text: string): boolean {
        const path = parseOsc7Path(text);
        const report = this.m_hooks.inputs().onCwdReported;
        if (path !== null && report && !this.m_disposed) report(this.sessionId, path);
        return true;
    }

    private watchHostSize(): void {
        if (typeof ResizeObserver === "undefined") return;
        this.m_observer = new ResizeObserver(() => {
            if (this.m_disposed || !this.m_hooks.inputs().active) return;
            if (this.m_refitFrame !== undefined) cancelAnimationFrame(this.m_refitFrame);
            this.m_refitFrame = requestAnimationFrame(() => {
                this.m_refitFrame = undefined;
                if (!this.m_disposed) this.fit();
            });
        });
        this.m_observer.observe(this.m_host);
    }

    private recentOutput(requested: number): string {
        const buffer = this.terminal.buffer.active;
        const count = recentLineCount(requested);
        const lines: string[] = [];
        for (let y = Math.max(0, buffer.length - count); y < buffer.length; y += 1) {
            lines.push(buffer.getLine(y)?.translateToString(true) ?? "");
        }
        return recentOutputText(lines, count);
    }

    private async subscribeAndConnect(): Promise<void> {
        try {
            await this.subscribe("ssh-status", (payload) => this.onStatusEvent(payload));
            await this.subscribe("ssh-data", (payload) => this.onDataEvent(payload));
            await this.subscribe("ssh-exit", (payload) => this.onExitEvent(payload));
        } catch (error) {
            if (!this.m_disposed) this.failConnect(error);
            return;
        }
        if (this.m_disposed) return;
        const { cols, rows } = this.terminal;
        try {
            await sshConnect(this.sessionId, this.m_connectionId, cols || 80, rows || 24);
            if (!this.m_disposed && !this.m_ended) this.m_connected = true;
        } catch (error) {
            if (!this.m_disposed) this.failConnect(error);
        }
    }

    private async subscribe<K extends "ssh-status" | "ssh-data" | "ssh-exit">(
        event: K,
        handler: (payload: SshEventMap[K]) => void,
    ): Promise<void> {
        const subscription = managedSubscription(event, (payload) => {
            if (this.m_disposed || !payload || payload.sessionId !== this.sessionId) return;
            handler(payload);
        });
        if (this.m_disposed) subscription.release();
        else this.m_unlisten.push(subscription.release);
        await subscription.ready;
    }

    private failConnect(error: unknown): void {
        const text = errorText(error);
        this.m_ended = true;
        this.m_connected = false;
        this.m_hooks.onLocalStatus("error", text);
        this.m_hooks.inputs().onStatus(this.sessionId, "error", text);
        this.terminal.write(connectFailureLine(text));
    }

    private onStatusEvent(payload: SshEventMap["ssh-status"]): void {
        const status = payload.status;
        const inputs = this.m_hooks.inputs();
        if (status === "connected") {
            this.m_connected = true;
            if (inputs.active) {
                this.fit();
                this.sendSize();
            }
            if (inputs.focused) this.terminal.focus();
        } else if (status !== "connecting") {
            this.m_connected = false;
        }
        this.m_hooks.onLocalStatus(status as LocalStatus, status === "connected" ? null : undefined);
        inputs.onStatus(this.sessionId, status as LocalStatus, payload.message);
    }

    private onDataEvent(payload: SshEventMap["ssh-data"]): void {
        const data = typeof payload.data === "string" ? payload.data : String(payload.data ?? "");
        const bytes = decodeBase64(data);
        if (!bytes) {
            this.queueOutput(this.m_echo.flush(), 0);
            this.flushOutput();
            this.writeAcknowledged(data, base64ByteLength(data));
            return;
        }
        this.queueOutput(this.m_echo.feed(bytes), bytes.length);
    }

    /** `counted` is what the back end sent for it, acknowledged even where nothing is shown. */
    private queueOutput(bytes: Uint8Array, counted: number): void {
        if (bytes.length > 0) this.m_pending.push(bytes);
        this.m_pendingCount += counted;
        // The shell hands over many events in one delivery; they are written with one call once
        // the delivery has run, which keeps the emulator's per-write work off the flood.
        if (!this.m_flushQueued && this.m_pendingCount + bytes.length > 0) {
            this.m_flushQueued = true;
            queueMicrotask(() => this.flushOutput());
        }
    }

    private flushOutput(): void {
        this.m_flushQueued = false;
        const count = this.m_pendingCount;
        const chunks = this.m_pending;
        this.m_pending = [];
        this.m_pendingCount = 0;
        if (this.m_disposed || (chunks.length === 0 && count === 0)) return;
        if (chunks.length === 0) acknowledgeOutput(this.sessionId, count);
        else this.writeAcknowledged(joinChunks(chunks), count);
    }

    /**
     * Each write is acknowledged once the emulator has parsed it, so the back end can pause
     * reading while too much output is waiting.
     */
    private writeAcknowledged(data: Uint8Array | string, bytes: number): void {
        this.terminal.write(data, () => {
            if (!this.m_disposed) acknowledgeOutput(this.sessionId, bytes);
        });
    }

    private onExitEvent(payload: SshEventMap["ssh-exit"]): void {
        this.queueOutput(this.m_echo.flush(), 0);
        this.flushOutput();
        this.m_ended = true;
        this.m_connected = false;
        const message = typeof payload.message === "string" ? payload.message : "";
        this.m_hooks.onLocalStatus("disconnected");
        this.m_hooks.inputs().onStatus(this.sessionId, "disconnected", message);
        this.terminal.write(exitLine(message, payload.code, payload.signal));
    }
}

function pasteWithTextArea(): string {
    const area = document.createElement("textarea");
    area.style.position = "fixed";
    area.style.left = "-9999px";
    area.style.top = "0";
    const previous = document.activeElement as HTMLElement | null;
    document.body.appendChild(area);
    try {
        area.focus();
        document.execCommand("paste");
        return area.value;
    } catch {
        return "";
    } finally {
        area.remove();
        previous?.focus();
    }
}

function copyWithTextArea(text: string): void {
    const area = document.createElement("textarea");
    area.value = text;
    area.readOnly = true;
    area.style.position = "fixed";
    area.style.left = "-9999px";
    area.style.top = "0";
    document.body.appendChild(area);
    try {
        area.select();
        document.execCommand("copy");
    } catch {
        // Nothing more to try.
    } finally {
        area.remove();
    }
}

function ignore(): void {
    // Failures of input and resizes show themselves through "ssh-exit".
}

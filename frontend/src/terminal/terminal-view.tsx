// The front end's side of one terminal session: emulator host, overlays and end bar.
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { RefreshCw } from "lucide-react";
import "@xterm/xterm/css/xterm.css";
import type { HighlightRule } from "./highlight-rules";
import type { SessionStatus } from "./session-status";
import type { TerminalPalette } from "./terminal-colors";
import type { LocalStatus, SessionInputs, TerminalSession } from "./terminal-session";
import { buildTerminalTheme } from "./terminal-theme";
import { TtyFaceImage } from "../common/tty-face";
import "./terminal.css";

/** The fields of a terminal session record that the view uses. */
export interface TerminalSessionRecord {
    id: string;
    connectionId: string;
    name: string;
    username: string;
    host: string;
    port: number;
    status: SessionStatus;
    statusMessage?: string | null;
}

export interface TerminalViewProps<T extends TerminalSessionRecord = TerminalSessionRecord> {
    tab: T;
    active: boolean;
    focused?: boolean;
    palette: TerminalPalette;
    terminalBackgroundAlpha?: number;
    highlightRules: readonly HighlightRule[];
    onStatus: (sessionId: string, status: SessionStatus, message: string) => void;
    onClose: (sessionId: string) => void;
    onReconnect: (record: T) => void;
    broadcastEnabled: boolean;
    broadcastTargetIds: readonly string[];
    onInput?: (data: string) => void;
    onCwdReported?: (sessionId: string, path: string) => void;
}

const ACTIVATION_DELAY_MS = 30;

// The emulator's code (about half of the page's script) loads with the first terminal, so that
// the start-up does not compile it.
function loadTerminalSession() {
    return import("./terminal-session");
}

export function TerminalView<T extends TerminalSessionRecord>(props: TerminalViewProps<T>) {
    const { tab, active, palette, highlightRules } = props;
    const focused = props.focused ?? active;
    const alpha = props.terminalBackgroundAlpha ?? 1;
    const hostRef = useRef<HTMLDivElement>(null);
    const sessionRef = useRef<TerminalSession | null>(null);
    const inputsRef = useRef<SessionInputs | null>(null);
    const waitingRef = useRef({ activate: false, focus: false });
    inputsRef.current = {
        active,
        focused,
        palette,
        terminalBackgroundAlpha: alpha,
        highlightRules,
        broadcastEnabled: props.broadcastEnabled,
        broadcastTargetIds: props.broadcastTargetIds,
        onStatus: props.onStatus,
        onInput: props.onInput,
        onCwdReported: props.onCwdReported,
    };
    const [status, setStatus] = useState<LocalStatus>("connecting");
    const [error, setError] = useState<string | null>(null);

    useEffect(() => {
        const host = hostRef.current;
        if (!host) return;
        setStatus("connecting");
        setError(null);
        let session: TerminalSession | null = null;
        let cancelled = false;
        void loadTerminalSession().then(({ TerminalSession }) => {
            if (cancelled) return;
            session = new TerminalSession(host, tab.id, tab.connectionId, {
                inputs: () => inputsRef.current!,
                onLocalStatus: (next, text) => {
                    setStatus(next);
                    if (text !== undefined) setError(text);
                },
            });
            sessionRef.current = session;
            session.start();
            // An activation or focus that came while the emulator's code was loading.
            const waiting = waitingRef.current;
            if (waiting.activate) session.activate();
            if (waiting.focus) session.focus();
            waitingRef.current = { activate: false, focus: false };
        }, (failure: unknown) => {
            if (cancelled) return;
            setStatus("error");
            setError(String(failure));
        });
        return () => {
            cancelled = true;
            sessionRef.current = null;
            session?.dispose();
        };
    }, [tab.id, tab.connectionId]);

    /** Runs `action` on the session after the delay, or keeps it for a session still loading. */
    const schedule = (action: "activate" | "focus") => {
        const timer = window.setTimeout(() => {
            if (sessionRef.current) sessionRef.current[action]();
            else waitingRef.current[action] = true;
        }, ACTIVATION_DELAY_MS);
        return () => {
            window.clearTimeout(timer);
            waitingRef.current[action] = false;
        };
    };

    useEffect(() => (active ? schedule("activate") : undefined), [active, tab.id, tab.connectionId]);

    useEffect(
        () => (active && focused ? schedule("focus") : undefined),
        [active, focused, tab.id, tab.connectionId],
    );

    const firstTheme = useRef(true);
    useEffect(() => {
        // The session applies the theme itself when it creates the terminal.
        if (firstTheme.current) {
            firstTheme.current = false;
            return;
        }
        sessionRef.current?.setTheme(palette, alpha);
    }, [palette, alpha]);

    const firstRules = useRef(true);
    useEffect(() => {
        if (firstRules.current) {
            firstRules.current = false;
            return;
        }
        sessionRef.current?.updateHighlights(highlightRules, palette);
    }, [highlightRules, palette]);

    const onContextMenu = (event: MouseEvent) => {
        event.preventDefault();
        const session = sessionRef.current;
        if (!session) return;
        if (session.hasSelection()) void session.copySelection();
        else void session.pasteClipboard();
    };

    const target = `${tab.username}@${tab.host}:${tab.port}`;
    return (
        <div
            className={`terminal-view is-${status}`}
            data-testid="terminal-view"
            data-session-id={tab.id}
            data-status={status}
        >
            {/* The margin around the grid takes the palette's background, not the panel's. */}
            <div
                className="terminal-stage"
                style={{ background: buildTerminalTheme(palette, alpha).background }}
                onContextMenuCapture={onContextMenu}
            >
                <div className="terminal-host" ref={hostRef} data-testid="terminal-container" />
                {status === "connecting" && (
                    <div className="terminal-overlay is-connecting" data-testid="terminal-overlay-connecting">
                        <div className="terminal-overlay-panel">
                            <TtyFaceImage mood="sleepy" size={50} />
                            <div className="terminal-overlay-eyebrow">SSH CONNECTION</div>
                            <h3 className="terminal-overlay-title">正在建立安全会话</h3>
                            <div className="terminal-overlay-target">{target}</div>
                            <div className="terminal-overlay-progress">
                                <span className="terminal-progress-line" aria-hidden="true" />
                                <span>{tab.statusMessage || "准备终端…"}</span>
                            </div>
                            <div className="terminal-overlay-tip">首次连接时会请求你确认服务器的主机指纹</div>
                        </div>
                    </div>
                )}
                {status === "error" && (
                    <div className="terminal-overlay is-error" data-testid="terminal-overlay-error">
                        <div className="terminal-overlay-panel">
                            <TtyFaceImage mood="error" size={62} />
                            <div className="terminal-overlay-eyebrow">CONNECTION FAILED</div>
                            <h3 className="terminal-overlay-title">连接失败</h3>
                            <div className="terminal-overlay-message" data-testid="terminal-error-message">
                                {error || tab.statusMessage || "无法连接到服务器"}
                            </div>
                            <div className="terminal-overlay-actions">
                                <button
                                    type="button"
                                    className="btn btn-secondary"
                                    onClick={() => props.onClose(tab.id)}
                                    data-testid="terminal-close-tab"
                                >
                                    关闭标签
                                </button>
                                <button
                                    type="button"
                                    className="btn btn-primary"
                                    onClick={() => props.onReconnect(tab)}
                                    data-testid="terminal-reconnect"
                                >
                                    <RefreshCw size={15} aria-hidden="true" />
                                    重新连接
                                </button>
                            </div>
                            <div className="terminal-overlay-tip">请检查连接配置和网络后重试；已保存的配置不会丢失</div>
                        </div>
                    </div>
                )}
            </div>
            {status === "disconnected" && (
                <div className="terminal-end-bar" data-testid="terminal-end-bar">
                    <TtyFaceImage mood="idle" size={16} />
                    <span>会话已结束</span>
                    <button
                        type="button"
                        className="btn btn-small"
                        onClick={() => props.onReconnect(tab)}
                        data-testid="terminal-reconnect"
                    >
                        <RefreshCw size={14} aria-hidden="true" />
                        重新连接
                    </button>
                </div>
            )}
        </div>
    );
}

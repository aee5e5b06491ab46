// The sessions of one workspace tab: as session tabs (mode "connection") or as a grid ("tiled").
import { useEffect, useState, type MouseEvent } from "react";
import { LayoutGrid, LoaderCircle, Maximize2, Minimize2, Plus, SquareTerminal, X } from "lucide-react";
import type { HighlightRule } from "./highlight-rules";
import { SessionStatusFace, statusLabel, type SessionStatus } from "./session-status";
import type { TerminalPalette } from "./terminal-colors";
import { TerminalView, type TerminalSessionRecord } from "./terminal-view";
import "./terminal.css";

export interface SessionGroupInfo {
    id: string;
    title: string;
    mode: "connection" | "tiled";
}

export interface SessionGroupProps<T extends TerminalSessionRecord, G extends SessionGroupInfo> {
    group: G;
    sessions: readonly T[];
    active: boolean;
    palette: TerminalPalette;
    terminalBackgroundAlpha?: number;
    highlightRules: readonly HighlightRule[];
    onStatus: (sessionId: string, status: SessionStatus, message: string) => void;
    onCloseSession: (sessionId: string) => void;
    onReconnect: (record: T) => void;
    onAddSession: (group: G) => string | null | undefined | Promise<string | null | undefined>;
    onTerminalInput?: (sessionId: string, data: string) => void;
    onFocusSession: (groupId: string, sessionId: string) => void;
    onCwdReported?: (sessionId: string, path: string) => void;
    broadcastEnabled: boolean;
    broadcastTargetIds: readonly string[];
}

function target(record: TerminalSessionRecord): string {
    return `${record.username}@${record.host}:${record.port}`;
}

export function SessionGroup<T extends TerminalSessionRecord, G extends SessionGroupInfo>(
    props: SessionGroupProps<T, G>,
) {
    const { group, sessions, active } = props;
    const [selected, setSelected] = useState<string | null>(sessions[0]?.id ?? null);
    const [maximised, setMaximised] = useState<string | null>(null);
    const has = (id: string | null) => id !== null && sessions.some((session) => session.id === id);
    const selectedId = has(selected) ? selected : (sessions[0]?.id ?? null);
    const maximisedId = has(maximised) ? maximised : null;

    useEffect(() => {
        if (selected !== selectedId) setSelected(selectedId);
        if (maximised !== maximisedId) setMaximised(maximisedId);
    }, [selected, selectedId, maximised, maximisedId]);

    const { onFocusSession } = props;
    useEffect(() => {
        if (active && selectedId !== null) onFocusSession(group.id, selectedId);
        // Reported when the group becomes active or the selection changes, not on every render.
    }, [active, selectedId, group.id]);

    const toggleMaximise = (id: string) => {
        setSelected(id);
        setMaximised((current) => (current === id ? null : id));
    };

    const addSession = async () => {
        const id = await props.onAddSession(group);
        if (typeof id === "string" && id) setSelected(id);
    };

    const renderView = (record: T, viewActive: boolean, viewFocused: boolean) => (
        <TerminalView<T>
            key={record.id}
            tab={record}
            active={viewActive}
            focused={viewFocused}
            palette={props.palette}
            terminalBackgroundAlpha={props.terminalBackgroundAlpha}
            highlightRules={props.highlightRules}
            onStatus={props.onStatus}
            onClose={props.onCloseSession}
            onReconnect={props.onReconnect}
            broadcastEnabled={props.broadcastEnabled}
            broadcastTargetIds={props.broadcastTargetIds}
            onInput={props.onTerminalInput ? (data) => props.onTerminalInput?.(record.id, data) : undefined}
            onCwdReported={props.onCwdReported}
        />
    );

    if (group.mode === "tiled") {
        const shown = maximisedId ? sessions.filter((s) => s.id === maximisedId) : sessions;
        const rows = Math.max(1, Math.ceil(shown.length / 2));
        return (
            <section
                className={`session-group is-tiled${active ? " is-active" : ""}`}
                data-testid="session-group"
                data-group-id={group.id}
                data-mode="tiled"
                hidden={!active}
            >
                <div className="session-group-bar">
                    <LayoutGrid size={16} aria-hidden="true" />
                    <strong className="session-group-title">{group.title}</strong>
                    <span className="session-count">{sessions.length}</span>
                    <span className="session-group-hint">
                        点击终端聚焦 · 点击标题栏按钮放大单个终端，其他会话保持连接
                    </span>
                    {maximisedId && (
                        <button
                            type="button"
                            className="btn btn-small session-restore"
                            title="还原为多窗口网格"
                            onClick={() => setMaximised(null)}
                            data-testid="tiles-restore"
                        >
                            还原多窗口
                        </button>
                    )}
                </div>
                <div
                    className={`session-grid${maximisedId ? " is-maximised" : ""}`}
                    style={{ gridTemplateRows: `repeat(${rows}, minmax(0, 1fr))` }}
                >
                    {sessions.map((record) => {
                        const visible = !maximisedId || maximisedId === record.id;
                        const index = shown.indexOf(record);
                        const spans = !maximisedId && shown.length === 3 && index === 2;
                        const isMax = maximisedId === record.id;
                        const onHeadDoubleClick = (event: MouseEvent) => {
                            if ((event.target as HTMLElement).closest("button")) return;
                            toggleMaximise(record.id);
                        };
                        return (
                            <div
                                key={record.id}
                                className={[
                                    "session-tile",
                                    selectedId === record.id ? "is-selected" : "",
                                    spans || isMax ? "is-wide" : "",
                                ]
                                    .filter(Boolean)
                                    .join(" ")}
                                hidden={!visible}
                                onMouseDownCapture={() => setSelected(record.id)}
                                data-testid="tiled-pane"
                                data-session-id={record.id}
                            >
                                <div
                                    className="session-tile-head"
                                    title="双击标题栏放大 / 还原此终端"
                                    onDoubleClick={onHeadDoubleClick}
                                >
                                    <SessionStatusFace status={record.status} size={20} />
                                    <strong className="session-tile-name">{record.name}</strong>
                                    <span className="session-tile-target">{target(record)}</span>
                                    <span className={`session-tile-status is-${record.status}`}>
                                        {statusLabel(record.status)}
                                    </span>
                                    <button
                                        type="button"
                                        className="icon-button"
                                        title={isMax ? "还原到多窗口网格" : "放大此终端到整个工作区"}
                                        aria-label={isMax ? `还原 ${record.name} 终端` : `放大 ${record.name} 终端`}
                                        aria-pressed={isMax}
                                        onClick={() => toggleMaximise(record.id)}
                                        data-testid="tile-maximise"
                                    >
                                        {isMax ? <Minimize2 size={14} /> : <Maximize2 size={14} />}
                                    </button>
                                    <button
                                        type="button"
                                        className="icon-button"
                                        title="关闭此会话"
                                        aria-label={`关闭 ${record.name}`}
                                        onClick={() => props.onCloseSession(record.id)}
                                        data-testid="tile-close"
                                    >
                                        <X size={14} />
                                    </button>
                                </div>
                                <div className="session-tile-body">
                                    {renderView(
                                        record,
                                        active && (!maximisedId || isMax),
                                        active && selectedId === record.id,
                                    )}
                                </div>
                            </div>
                        );
                    })}
                </div>
            </section>
        );
    }

    const first = sessions[0];
    return (
        <section
            className={`session-group is-connection${active ? " is-active" : ""}`}
            data-testid="session-group"
            data-group-id={group.id}
            data-mode="connection"
            hidden={!active}
        >
            <div className="session-group-bar">
                <SquareTerminal size={16} aria-hidden="true" />
                <strong className="session-group-title">{group.title}</strong>
                {first && <span className="session-group-target">{target(first)}</span>}
                <div className="session-tabs" role="tablist">
                    {sessions.map((record, index) => {
                        const number = index + 1;
                        const isSelected = record.id === selectedId;
                        const detail = record.statusMessage || statusLabel(record.status);
                        return (
                            <div
                                key={record.id}
                                className={`session-tab${isSelected ? " is-selected" : ""}`}
                                data-testid="session-tab"
                                data-session-id={record.id}
                            >
                                <button
                                    type="button"
                                    role="tab"
                                    aria-selected={isSelected}
                                    className="session-tab-select"
                                    title={`会话 ${number} · ${detail} · 点击切换，后台会话保持连接`}
                                    onClick={() => setSelected(record.id)}
                                >
                                    <SessionStatusFace status={record.status} size={17} />
                                    <span>会话 {number}</span>
                                    {record.status === "connecting" && (
                                        <LoaderCircle size={13} className="spin" aria-hidden="true" />
                                    )}
                                </button>
                                <button
                                    type="button"
                                    className="session-tab-close"
                                    title="关闭此会话（其他会话保持连接）"
                                    aria-label={`关闭会话 ${number}`}
                                    onClick={() => props.onCloseSession(record.id)}
                                    data-testid="session-tab-close"
                                >
                                    <X size={13} />
                                </button>
                            </div>
                        );
                    })}
                </div>
                <button
                    type="button"
                    className="btn btn-small session-add"
                    title="在这台服务器上新开一个 SSH 会话（不新增顶层标签）"
                    aria-label={`在 ${group.title} 下新建会话`}
                    onClick={() => void addSession()}
                    data-testid="session-add"
                >
                    <Plus size={14} aria-hidden="true" />
                    新增会话
                </button>
                <span className="session-group-hint">同一台服务器 · 独立 SSH 会话</span>
            </div>
            <div className="session-panes">
                {sessions.map((record) => {
                    const isSelected = record.id === selectedId;
                    return (
                        <div
                            key={record.id}
                            className={`session-pane${isSelected ? " is-selected" : ""}`}
                            hidden={!isSelected}
                            data-testid="session-pane"
                            data-session-id={record.id}
                        >
                            {renderView(record, active && isSelected, active && isSelected)}
                        </div>
                    );
                })}
            </div>
        </section>
    );
}

// The page of a folder tab: its connections as cards or as a list, with multi-select to open
// several at once.
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import {
    Copy,
    Ellipsis,
    Folder as FolderIcon,
    LayoutGrid,
    List,
    Pencil,
    Plus,
    Trash2,
    Zap,
} from "lucide-react";
import type { Connection, Folder } from "../bridge/command-client";
import { frontEndStore, type SshViewMode } from "../preferences/front-end-store";
import type { Notify } from "../common/toasts";
import { copyTextToClipboard } from "../common/clipboard";
import { ConnectionAvatar, startConnectionDrag } from "./connection-card";
import { addressText, resolveFolderColor, sshCommandText } from "./connection-display";

export interface FolderViewProps {
    folder: Folder;
    connections: Connection[];
    liveConnectionIds: ReadonlySet<string>;
    draggingConnectionId: string | null;
    onConnect: (connection: Connection) => void;
    onConnectMany: (connections: Connection[]) => void;
    onNotify: Notify;
    onNew: () => void;
    onEditConnection: (connection: Connection) => void;
    onDeleteConnection: (connection: Connection) => void;
    onDuplicateConnection: (connection: Connection) => void;
    onEditFolder: (folder: Folder) => void;
    onConnectionDragStart: (connectionId: string) => void;
    onConnectionDragEnd: () => void;
}

export function FolderView(props: FolderViewProps) {
    const { folder, connections } = props;
    const [mode, setModeState] = useState<SshViewMode>(() => frontEndStore().readViewMode());
    const [selected, setSelected] = useState<Set<string>>(() => new Set());
    const [menuId, setMenuId] = useState<string | null>(null);
    const selectAllRef = useRef<HTMLInputElement>(null);

    useEffect(() => {
        frontEndStore().writeViewMode(mode);
    }, [mode]);

    // Drop vanished connections from the selection and close their menu.
    useEffect(() => {
        const present = new Set(connections.map((connection) => connection.id));
        setSelected((current) => {
            const kept = [...current].filter((id) => present.has(id));
            return kept.length === current.size ? current : new Set(kept);
        });
        setMenuId((current) => (current !== null && !present.has(current) ? null : current));
    }, [connections]);

    const selectedCount = connections.filter((connection) => selected.has(connection.id)).length;
    const allSelected = connections.length > 0 && selectedCount === connections.length;
    const someSelected = selectedCount > 0 && !allSelected;

    useEffect(() => {
        if (selectAllRef.current) selectAllRef.current.indeterminate = someSelected;
    }, [someSelected]);

    function setMode(next: SshViewMode) {
        setMenuId(null);
        setModeState(next);
    }

    function toggle(id: string) {
        setSelected((current) => {
            const next = new Set(current);
            if (next.has(id)) next.delete(id);
            else next.add(id);
            return next;
        });
    }

    function connectSelected() {
        const chosen = connections.filter((connection) => selected.has(connection.id));
        setMenuId(null);
        setSelected(new Set());
        props.onConnectMany(chosen);
    }

    async function copy(text: string, success: string) {
        setMenuId(null);
        if (await copyTextToClipboard(text)) props.onNotify(success, "success");
        else props.onNotify("复制失败：无法访问系统剪贴板", "error");
    }

    const color = resolveFolderColor(folder.color).color;
    const drag = {
        start: (connectionId: string) => props.onConnectionDragStart(connectionId),
        end: () => props.onConnectionDragEnd(),
    };

    return (
        <section
            className="folder-view"
            style={{ ["--folder-color" as string]: color }}
            data-testid="folder-view"
            data-folder-id={folder.id}
        >
            <header className="folder-view-header">
                <div className="folder-view-title">
                    <span className="eyebrow">SSH FOLDER</span>
                    <h1>
                        <FolderIcon size={22} className="folder-icon" />
                        <span>{folder.name}</span>
                    </h1>
                    <p>
                        {connections.length > 0
                            ? `这个文件夹中有 ${connections.length} 个 SSH 连接，可切换卡片 / 列表展示，勾选多个连接可并发打开。`
                            : "这个文件夹中还没有 SSH 连接。"}
                    </p>
                </div>
                <div className="folder-view-actions">
                    <button type="button" className="button ghost" onClick={() => props.onEditFolder(folder)}>
                        <Pencil size={14} />
                        编辑文件夹
                    </button>
                    <button type="button" className="button primary" onClick={props.onNew} data-testid="folder-new-connection">
                        <Plus size={14} />
                        新建 SSH 连接
                    </button>
                </div>
            </header>

            {connections.length === 0 ? (
                <div className="folder-empty" data-testid="folder-empty">
                    <span className="eyebrow">EMPTY FOLDER</span>
                    <h2>这个文件夹还是空的</h2>
                    <p>在「{folder.name}」中创建 SSH 连接，保存后它会出现在这里，并始终归属于这个文件夹。</p>
                    <button type="button" className="button primary" onClick={props.onNew}>
                        <Plus size={14} />
                        在此文件夹新建 SSH 连接
                    </button>
                </div>
            ) : (
                <>
                    <div className="folder-toolbar" data-testid="folder-toolbar">
                        <label className="select-all">
                            <input
                                ref={selectAllRef}
                                type="checkbox"
                                checked={allSelected}
                                aria-label={allSelected ? "取消全选当前文件夹的连接" : "全选当前文件夹的连接"}
                                onChange={() =>
                                    setSelected(allSelected ? new Set() : new Set(connections.map((c) => c.id)))
                                }
                                data-testid="folder-select-all"
                            />
                            <span>
                                {selectedCount > 0
                                    ? `已选择 ${selectedCount} / ${connections.length}`
                                    : `全选 · 共 ${connections.length} 个连接`}
                            </span>
                        </label>
                        {selectedCount > 0 && (
                            <>
                                <button type="button" className="button ghost small" onClick={() => setSelected(new Set())}>
                                    取消选择
                                </button>
                                <button
                                    type="button"
                                    className="button primary small"
                                    title={`为所选的 ${selectedCount} 个 SSH 连接同时建立独立会话`}
                                    onClick={connectSelected}
                                    data-testid="folder-connect-many"
                                >
                                    <Zap size={14} />
                                    并发连接 {selectedCount}
                                </button>
                            </>
                        )}
                        <div className="view-switch" role="group">
                            <button type="button" aria-pressed={mode === "cards"} title="卡片展示"
                                className={mode === "cards" ? "active" : ""} onClick={() => setMode("cards")}
                                data-testid="folder-mode-cards">
                                <LayoutGrid size={14} />
                                卡片
                            </button>
                            <button type="button" aria-pressed={mode === "list"} title="列表展示"
                                className={mode === "list" ? "active" : ""} onClick={() => setMode("list")}
                                data-testid="folder-mode-list">
                                <List size={14} />
                                列表
                            </button>
                        </div>
                    </div>
                    {mode === "cards" ? (
                        <div className="folder-grid">
                            {connections.map((connection) => (
                                <FolderCard
                                    key={connection.id}
                                    connection={connection}
                                    live={props.liveConnectionIds.has(connection.id)}
                                    selected={selected.has(connection.id)}
                                    dragSource={props.draggingConnectionId === connection.id}
                                    onToggle={() => toggle(connection.id)}
                                    onConnect={() => props.onConnect(connection)}
                                    onEdit={() => props.onEditConnection(connection)}
                                    onDelete={() => props.onDeleteConnection(connection)}
                                    onDragStart={drag.start}
                                    onDragEnd={drag.end}
                                />
                            ))}
                        </div>
                    ) : (
                        <table className="folder-table" data-testid="folder-table">
                            <thead>
                                <tr>
                                    <th className="col-check" />
                                    <th>SSH 名称</th>
                                    <th>SSH 地址</th>
                                    <th>端口</th>
                                    <th className="col-actions">操作</th>
                                </tr>
                            </thead>
                            <tbody>
                                {connections.map((connection, index) => (
                                    <FolderRow
                                        key={connection.id}
                                        connection={connection}
                                        last={index === connections.length - 1}
                                        live={props.liveConnectionIds.has(connection.id)}
                                        selected={selected.has(connection.id)}
                                        dragSource={props.draggingConnectionId === connection.id}
                                        menuOpen={menuId === connection.id}
                                        onToggle={() => toggle(connection.id)}
                                        onConnect={() => props.onConnect(connection)}
                                        onEdit={() => props.onEditConnection(connection)}
                                        onMenu={(open) => setMenuId(open ? connection.id : null)}
                                        onCopyCommand={() => copy(sshCommandText(connection), "已复制 SSH 命令")}
                                        onCopyHost={() => copy(connection.host, "已复制主机地址")}
                                        onDuplicate={() => {
                                            setMenuId(null);
                                            props.onDuplicateConnection(connection);
                                        }}
                                        onDelete={() => {
                                            setMenuId(null);
                                            props.onDeleteConnection(connection);
                                        }}
                                        onDragStart={drag.start}
                                        onDragEnd={drag.end}
                                    />
                                ))}
                            </tbody>
                        </table>
                    )}
                </>
            )}
        </section>
    );
}

interface ItemProps {
    connection: Connection;
    live: boolean;
    selected: boolean;
    dragSource: boolean;
    onToggle: () => void;
    onConnect: () => void;
    onEdit: () => void;
    onDragStart: (id: string) => void;
    onDragEnd: () => void;
}

function FolderCard(props: ItemProps & { onDelete: () => void }) {
    const { connection } = props;
    const name = connection.name || connection.host;
    return (
        <article
            className={["folder-card", props.selected ? "selected" : "", props.dragSource ? "is-drag-source" : "",
                props.live ? "live" : ""].filter(Boolean).join(" ")}
            data-testid="folder-card"
            data-connection-id={connection.id}
        >
            <input
                type="checkbox"
                className="folder-card-check"
                checked={props.selected}
                aria-label={props.selected ? `取消选择 ${name}` : `选择 ${name}`}
                onChange={props.onToggle}
            />
            <button
                type="button"
                className="folder-card-main"
                title={`连接到 ${connection.username}@${connection.host}:${connection.port} · 可拖动到左侧文件夹`}
                draggable
                onDragStart={(event) => {
                    startConnectionDrag(event, connection.id);
                    props.onDragStart(connection.id);
                }}
                onDragEnd={props.onDragEnd}
                onClick={props.onConnect}
            >
                <ConnectionAvatar connection={connection} live={props.live} />
                <span className="folder-card-text">
                    <strong>{name}</strong>
                    <span>{addressText(connection)}</span>
                </span>
            </button>
            <div className="folder-card-badges">
                <span className="badge">{connection.authType === "key" ? "私钥认证" : "密码认证"}</span>
                {props.live && <span className="badge live">会话在线</span>}
            </div>
            <div className="folder-card-actions">
                <button type="button" className="button ghost small" title="编辑连接" onClick={props.onEdit}>
                    <Pencil size={13} />
                    编辑
                </button>
                <button type="button" className="icon-button danger" title="删除连接" aria-label="删除连接"
                    onClick={props.onDelete}>
                    <Trash2 size={13} />
                </button>
            </div>
        </article>
    );
}

const INTERACTIVE = "button, a, input, label, .row-menu";

function FolderRow(
    props: ItemProps & {
        last: boolean;
        menuOpen: boolean;
        onMenu: (open: boolean) => void;
        onCopyCommand: () => void;
        onCopyHost: () => void;
        onDuplicate: () => void;
        onDelete: () => void;
    },
) {
    const { connection, menuOpen, onMenu } = props;
    const rowRef = useRef<HTMLTableRowElement>(null);
    const name = connection.name || connection.host;

    useEffect(() => {
        if (!menuOpen) return;
        const onPress = (event: globalThis.MouseEvent) => {
            if (rowRef.current && !rowRef.current.contains(event.target as Node)) onMenu(false);
        };
        const onKey = (event: globalThis.KeyboardEvent) => {
            if (event.key === "Escape") onMenu(false);
        };
        window.addEventListener("mousedown", onPress);
        window.addEventListener("keydown", onKey);
        return () => {
            window.removeEventListener("mousedown", onPress);
            window.removeEventListener("keydown", onKey);
        };
    }, [menuOpen, onMenu]);

    function rowClick(event: MouseEvent) {
        if ((event.target as HTMLElement).closest(INTERACTIVE)) return;
        props.onConnect();
    }

    function rowKey(event: KeyboardEvent) {
        if (event.target !== event.currentTarget) return;
        if (event.key === "Enter" || event.key === " ") {
            event.preventDefault();
            props.onConnect();
        }
    }

    return (
        <tr
            ref={rowRef}
            className={["folder-row", props.selected ? "selected" : "", props.dragSource ? "is-drag-source" : ""]
                .filter(Boolean).join(" ")}
            title="点击 SSH 行直接连接"
            tabIndex={0}
            onClick={rowClick}
            onKeyDown={rowKey}
            data-testid="folder-row"
            data-connection-id={connection.id}
        >
            <td className="col-check">
                <input
                    type="checkbox"
                    checked={props.selected}
                    aria-label={props.selected ? `取消选择 ${name}` : `选择 ${name}`}
                    onChange={props.onToggle}
                />
            </td>
            <td>
                <span
                    className="row-drag-handle"
                    draggable
                    title={`拖动 ${name} 到左侧文件夹可移动连接`}
                    onDragStart={(event) => {
                        startConnectionDrag(event, connection.id);
                        props.onDragStart(connection.id);
                    }}
                    onDragEnd={props.onDragEnd}
                >
                    <ConnectionAvatar connection={connection} live={props.live} size="small" />
                    <span className="row-name">{name}</span>
                </span>
            </td>
            <td className="mono">{connection.host}</td>
            <td className="mono">{connection.port}</td>
            <td className="col-actions">
                <button
                    type="button"
                    className="button ghost small"
                    title={props.live ? "切换到该连接已打开的会话"
                        : `连接到 ${connection.username}@${connection.host}:${connection.port}`}
                    onClick={props.onConnect}
                >
                    连接
                </button>
                <button type="button" className="button ghost small" onClick={props.onEdit}>
                    <Pencil size={12} />
                    编辑
                </button>
                <span className="row-menu-anchor">
                    <button
                        type="button"
                        className="icon-button"
                        aria-label="更多"
                        title="更多"
                        aria-expanded={menuOpen}
                        onClick={() => onMenu(!menuOpen)}
                        data-testid="folder-row-more"
                    >
                        <Ellipsis size={15} />
                    </button>
                    {menuOpen && (
                        <div className={props.last ? "row-menu upwards" : "row-menu"} role="menu">
                            <button type="button" role="menuitem" onClick={props.onCopyCommand}>
                                <Copy size={13} />
                                复制 SSH 命令
                            </button>
                            <button type="button" role="menuitem" onClick={props.onCopyHost}>
                                <Copy size={13} />
                                复制主机地址
                            </button>
                            <button type="button" role="menuitem" onClick={props.onDuplicate}>
                                <Copy size={13} />
                                复制连接（含密码）
                            </button>
                            <div className="row-menu-separator" role="separator" />
                            <button type="button" role="menuitem" className="danger" onClick={props.onDelete}>
                                <Trash2 size={13} />
                                删除连接
                            </button>
                        </div>
                    )}
                </span>
            </td>
        </tr>
    );
}

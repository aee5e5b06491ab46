// The left sidebar: quick connect, search, folders and connection cards, and moving
// connections between folders by drag and drop.
import { useEffect, useMemo, useRef, useState, type DragEvent, type FormEvent, type KeyboardEvent } from "react";
import {
    ChevronDown,
    ChevronRight,
    CornerDownLeft,
    Folder as FolderIcon,
    FolderPlus,
    PanelLeftClose,
    PanelLeftOpen,
    Pencil,
    Plus,
    Search,
    ShieldCheck,
    Trash2,
    X,
} from "lucide-react";
import type { AppIconMood, Connection, Folder } from "../bridge/command-client";
import { frontEndStore } from "../preferences/front-end-store";
import { TtyFaceImage } from "../common/tty-face";
import { trimText } from "../common/text-rules";
import { ConnectionAvatar, draggedConnectionId, startConnectionDrag } from "./connection-card";
import { addressText, groupByFolder, resolveFolderColor, searchConnections } from "./connection-display";
import { DragDepth } from "../common/drag-depth";

export interface ConnectionSidebarProps {
    connections: Connection[];
    folders: Folder[];
    loading: boolean;
    centerCollapsed: boolean;
    onToggleCenter: () => void;
    appIcon: AppIconMood;
    liveConnectionIds: ReadonlySet<string>;
    activeFolderId: string | null;
    draggingConnectionId: string | null;
    onOpenHome: () => void;
    onNew: () => void;
    onNewFolder: () => void;
    onEditFolder: (folder: Folder) => void;
    onDeleteFolder: (folder: Folder) => void;
    onOpenFolder: (folder: Folder) => void;
    onNewInFolder: (folder: Folder) => void;
    onEdit: (connection: Connection) => void;
    onDelete: (connection: Connection) => void;
    onConnect: (connection: Connection) => void;
    onQuickConnect: (text: string) => boolean;
    onConnectionDragStart: (connectionId: string) => void;
    onConnectionDragEnd: () => void;
    onMoveConnection: (connectionId: string, folderId: string | null) => void;
}

const UNGROUPED_ZONE = "\u0000ungrouped";

interface SidebarTexts {
    quickText: string;
    setQuickText: (text: string) => void;
    search: string;
    setSearch: (text: string) => void;
}

export function ConnectionSidebar(props: ConnectionSidebarProps) {
    // Held here, not in the expanded form: the sidebar folds to its rail by itself when the first
    // session opens, and what the user was typing must survive that.
    const [quickText, setQuickText] = useState("");
    const [search, setSearch] = useState("");
    useDrawnMark(props.loading);
    if (props.centerCollapsed) return <SidebarRail {...props} />;
    return <ExpandedSidebar {...props} texts={{ quickText, setQuickText, search, setSearch }} />;
}

/** Marks the first frame with the loaded lists, which the start-up benchmark reads. */
function useDrawnMark(loading: boolean) {
    const marked = useRef(false);
    useEffect(() => {
        if (loading || marked.current || typeof performance === "undefined") return;
        marked.current = true;
        requestAnimationFrame(() => performance.mark("vaxel-connections-drawn"));
    }, [loading]);
}

function SidebarRail(props: ConnectionSidebarProps) {
    return (
        <aside className="sidebar sidebar-rail" data-testid="sidebar" data-collapsed="true">
            <button type="button" className="rail-face" title="打开首页" aria-label="打开首页" onClick={props.onOpenHome}>
                <TtyFaceImage mood={props.appIcon} size={30} alt="Vaxel SSH" />
            </button>
            <button
                type="button"
                className="icon-button"
                title="展开连接中心"
                aria-label="展开连接中心"
                onClick={props.onToggleCenter}
                data-testid="sidebar-expand"
            >
                <PanelLeftOpen size={17} />
            </button>
            <span className="rail-count" title={`${props.connections.length} 个已保存的连接`}>
                {props.connections.length}
            </span>
            <span className="rail-label">连接中心</span>
        </aside>
    );
}

function ExpandedSidebar(props: ConnectionSidebarProps & { texts: SidebarTexts }) {
    const { connections, folders, draggingConnectionId } = props;
    const { quickText, setQuickText, search, setSearch } = props.texts;
    const [collapsed, setCollapsed] = useState<Set<string>>(() => frontEndStore().readCollapsedFolders());
    const [dropTarget, setDropTarget] = useState<string | null>(null);
    const depth = useRef(new DragDepth());

    const initialCollapsed = useRef(collapsed);
    useEffect(() => frontEndStore().writeCollapsedFolders(initialCollapsed.current), []);

    useEffect(() => {
        if (draggingConnectionId === null) {
            depth.current.reset();
            setDropTarget(null);
        }
    }, [draggingConnectionId]);

    const folderIds = useMemo(() => new Set(folders.map((folder) => folder.id)), [folders]);
    const grouped = useMemo(() => groupByFolder(connections, folders), [connections, folders]);
    const dragged = draggingConnectionId
        ? connections.find((connection) => connection.id === draggingConnectionId) ?? null
        : null;
    const dragActive = draggingConnectionId !== null;
    // While the root's dragging state is gone, any leftover target is stale.
    const currentTarget = dragActive ? dropTarget : null;
    const query = trimText(search);

    function toggleCollapsed(folderId: string) {
        setCollapsed((current) => {
            const next = new Set(current);
            if (next.has(folderId)) next.delete(folderId);
            else next.add(folderId);
            frontEndStore().writeCollapsedFolders(next);
            return next;
        });
    }

    function submitQuick(event: FormEvent) {
        event.preventDefault();
        if (trimText(quickText) === "") return;
        if (props.onQuickConnect(quickText)) setQuickText("");
    }

    function quickKey(event: KeyboardEvent<HTMLInputElement>) {
        if (event.key === "Escape") {
            setQuickText("");
            event.currentTarget.blur();
        }
    }

    const canReceive = (zone: string): boolean => {
        if (!dragged) return false;
        if (zone === UNGROUPED_ZONE) return dragged.folderId !== null && folderIds.has(dragged.folderId);
        return dragged.folderId !== zone;
    };

    function endDrag() {
        depth.current.reset();
        setDropTarget(null);
        props.onConnectionDragEnd();
    }

    function zoneHandlers(zone: string) {
        return {
            onDragEnter: (event: DragEvent) => {
                depth.current.enter(zone);
                if (canReceive(zone)) {
                    event.preventDefault();
                    setDropTarget(zone);
                }
            },
            onDragOver: (event: DragEvent) => {
                if (!canReceive(zone)) return;
                event.preventDefault();
                event.dataTransfer.dropEffect = "move";
                if (dropTarget !== zone) setDropTarget(zone);
            },
            onDragLeave: () => {
                if (depth.current.leave(zone)) {
                    setDropTarget((current) => (current === zone ? null : current));
                }
            },
            onDrop: (event: DragEvent) => {
                event.preventDefault();
                const id = draggedConnectionId(event, draggingConnectionId);
                const connection = id ? connections.find((item) => item.id === id) : undefined;
                depth.current.reset();
                setDropTarget(null);
                if (!connection) return;
                if (zone === UNGROUPED_ZONE) {
                    if (connection.folderId !== null && folderIds.has(connection.folderId)) {
                        props.onMoveConnection(connection.id, null);
                    }
                } else if (connection.folderId !== zone) {
                    props.onMoveConnection(connection.id, zone);
                }
            },
        };
    }

    const card = (connection: Connection, draggable: boolean) => (
        <SidebarCard
            key={connection.id}
            connection={connection}
            live={props.liveConnectionIds.has(connection.id)}
            draggable={draggable}
            dragSource={draggingConnectionId === connection.id}
            onConnect={props.onConnect}
            onEdit={props.onEdit}
            onDelete={props.onDelete}
            onDragStart={(id) => props.onConnectionDragStart(id)}
            onDragEnd={endDrag}
        />
    );

    const countText =
        folders.length > 0
            ? `${folders.length} 个文件夹 · ${connections.length} 个连接`
            : `${connections.length} 个已保存的连接`;

    let list;
    if (props.loading) {
        list = (
            <div className="sidebar-skeleton" aria-hidden="true">
                <div className="skeleton-row" />
                <div className="skeleton-row short" />
            </div>
        );
    } else if (connections.length === 0 && folders.length === 0) {
        list = (
            <div className="sidebar-empty" data-testid="sidebar-empty">
                <TtyFaceImage mood="idle" size={46} />
                <strong>还没有保存的连接</strong>
                <p>添加你的第一台服务器，连接信息会安全保存在本机。也可以先创建文件夹来整理多台服务器。</p>
                <div className="sidebar-empty-actions">
                    <button type="button" className="button primary small" onClick={props.onNew}>
                        <Plus size={14} />
                        新建连接
                    </button>
                    <button type="button" className="button ghost small" onClick={props.onNewFolder}>
                        <FolderPlus size={14} />
                        新建文件夹
                    </button>
                </div>
            </div>
        );
    } else if (query !== "") {
        const matches = searchConnections(connections, folders, search);
        list =
            matches.length === 0 ? (
                <div className="sidebar-no-match" data-testid="sidebar-no-match">
                    <TtyFaceImage mood="confused" size={40} />
                    <span>没有匹配“{query}”的连接</span>
                </div>
            ) : (
                <div className="sidebar-search-results" data-testid="sidebar-search-results">
                    <div className="sidebar-section-title">找到 {matches.length} 个连接</div>
                    {matches.map((connection) => card(connection, false))}
                </div>
            );
    } else {
        const ungroupedReceives = dragActive && canReceive(UNGROUPED_ZONE);
        list = (
            <>
                {folders.map((folder) => {
                    const members = grouped.byFolder.get(folder.id) ?? [];
                    const isCollapsed = collapsed.has(folder.id);
                    const receives = dragActive && canReceive(folder.id);
                    const isTarget = currentTarget === folder.id;
                    const classes = [
                        "sidebar-folder",
                        props.activeFolderId === folder.id ? "active" : "",
                        receives ? "can-receive-drop" : "",
                        isTarget ? "is-drop-target" : "",
                    ].filter(Boolean).join(" ");
                    return (
                        <section
                            key={folder.id}
                            className={classes}
                            style={{ ["--folder-color" as string]: resolveFolderColor(folder.color).color }}
                            data-testid="sidebar-folder"
                            data-folder-id={folder.id}
                            {...zoneHandlers(folder.id)}
                        >
                            <div className="sidebar-folder-row">
                                <button
                                    type="button"
                                    className="icon-button folder-toggle"
                                    title={isCollapsed ? "展开文件夹" : "收起文件夹"}
                                    aria-label={isCollapsed ? "展开文件夹" : "收起文件夹"}
                                    aria-expanded={!isCollapsed}
                                    onClick={() => toggleCollapsed(folder.id)}
                                >
                                    {isCollapsed ? <ChevronRight size={14} /> : <ChevronDown size={14} />}
                                </button>
                                <button
                                    type="button"
                                    className="folder-name-button"
                                    title={
                                        isCollapsed
                                            ? `展开文件夹「${folder.name}」并查看它的 SSH 连接`
                                            : `收起文件夹「${folder.name}」（主界面仍会打开文件夹页面）`
                                    }
                                    onClick={() => {
                                        toggleCollapsed(folder.id);
                                        props.onOpenFolder(folder);
                                    }}
                                    data-testid="sidebar-folder-name"
                                >
                                    <FolderIcon size={15} className="folder-icon" />
                                    <span className="folder-name">{folder.name}</span>
                                    <span className="folder-count">{members.length}</span>
                                </button>
                                {isTarget && <span className="drop-hint">松开移入</span>}
                                <span className="folder-actions">
                                    <button type="button" className="icon-button" title="在此文件夹中新建连接"
                                        aria-label="在此文件夹中新建连接" onClick={() => props.onNewInFolder(folder)}>
                                        <Plus size={13} />
                                    </button>
                                    <button type="button" className="icon-button" title="编辑文件夹"
                                        aria-label="编辑文件夹" onClick={() => props.onEditFolder(folder)}>
                                        <Pencil size={13} />
                                    </button>
                                    <button type="button" className="icon-button danger" title="删除文件夹"
                                        aria-label="删除文件夹" onClick={() => props.onDeleteFolder(folder)}>
                                        <Trash2 size={13} />
                                    </button>
                                </span>
                            </div>
                            {!isCollapsed && (
                                <div className="sidebar-folder-body">
                                    {members.length === 0 ? (
                                        <button type="button" className="folder-add-empty"
                                            onClick={() => props.onNewInFolder(folder)}>
                                            <Plus size={13} />
                                            添加 SSH 连接
                                        </button>
                                    ) : (
                                        members.map((connection) => card(connection, true))
                                    )}
                                </div>
                            )}
                        </section>
                    );
                })}
                <section
                    className={[
                        "sidebar-ungrouped",
                        ungroupedReceives ? "can-receive-drop" : "",
                        currentTarget === UNGROUPED_ZONE ? "is-drop-target" : "",
                    ].filter(Boolean).join(" ")}
                    data-testid="sidebar-ungrouped"
                    {...zoneHandlers(UNGROUPED_ZONE)}
                >
                    {folders.length > 0 && (
                        <div className="sidebar-section-title">
                            未分组 <span className="folder-count">{grouped.ungrouped.length}</span>
                            {currentTarget === UNGROUPED_ZONE && <span className="drop-hint">松开移入未分组</span>}
                        </div>
                    )}
                    {grouped.ungrouped.map((connection) => card(connection, true))}
                    {grouped.ungrouped.length === 0 && ungroupedReceives && (
                        <div className="ungrouped-drop-empty">拖到这里可移出文件夹</div>
                    )}
                </section>
            </>
        );
    }

    return (
        <aside
            className={dragActive ? "sidebar is-dragging-active" : "sidebar"}
            data-testid="sidebar"
            data-collapsed="false"
        >
            <button type="button" className="sidebar-brand" onClick={props.onOpenHome}>
                <TtyFaceImage mood={props.appIcon} size={34} alt="Vaxel SSH" />
                <span className="brand-text">
                    <span className="brand-name">
                        Vaxel <span className="brand-ssh">SSH</span>
                    </span>
                    <span className="brand-tagline">Modern SSH workspace</span>
                </span>
            </button>

            <form className="quick-connect" onSubmit={submitQuick} data-testid="quick-connect">
                <label className="quick-connect-label" htmlFor="quick-connect-input">快速连接</label>
                <div className="quick-connect-row">
                    <input
                        id="quick-connect-input"
                        type="text"
                        value={quickText}
                        placeholder="ssh user@host -p 22"
                        autoComplete="off"
                        spellCheck={false}
                        onChange={(event) => setQuickText(event.target.value)}
                        onKeyDown={quickKey}
                    />
                    <button type="submit" className="icon-button" aria-label="执行快速连接" title="回车连接">
                        <CornerDownLeft size={15} />
                    </button>
                </div>
                <span className="quick-connect-hint">支持 user@host、-p 端口、-i 私钥路径</span>
            </form>

            <div className="sidebar-heading">
                <div>
                    <h2>连接中心</h2>
                    <span className="sidebar-count" data-testid="sidebar-count">{countText}</span>
                </div>
                <div className="sidebar-heading-actions">
                    <button type="button" className="icon-button" title="折叠连接中心" aria-label="折叠连接中心"
                        onClick={props.onToggleCenter} data-testid="sidebar-collapse">
                        <PanelLeftClose size={15} />
                    </button>
                    <button type="button" className="icon-button" title="新建文件夹" aria-label="新建文件夹"
                        onClick={props.onNewFolder} data-testid="sidebar-new-folder">
                        <FolderPlus size={15} />
                    </button>
                    <button type="button" className="icon-button accent" title="新建连接" aria-label="新建连接"
                        onClick={props.onNew} data-testid="sidebar-new-connection">
                        <Plus size={15} />
                    </button>
                </div>
            </div>

            <div className="sidebar-search">
                <Search size={14} />
                <input
                    type="text"
                    value={search}
                    placeholder="搜索名称、主机、用户或文件夹"
                    autoComplete="off"
                    spellCheck={false}
                    onChange={(event) => setSearch(event.target.value)}
                    data-testid="sidebar-search"
                />
                {search !== "" && (
                    <button type="button" className="icon-button" title="清空搜索" aria-label="清空搜索"
                        onClick={() => setSearch("")}>
                        <X size={13} />
                    </button>
                )}
            </div>

            <div className="sidebar-list" data-testid="sidebar-list">{list}</div>

            <footer className="sidebar-footer">
                <div className="sidebar-trust">
                    <ShieldCheck size={15} />
                    <span>
                        <strong>凭据受系统保护</strong>
                        <span>密码与口令保存在系统凭据管理器，不明文落盘。</span>
                    </span>
                </div>
                <div className="sidebar-version">
                    <span>Vaxel SSH</span>
                    <span>v0.9.2</span>
                </div>
            </footer>
        </aside>
    );
}

function SidebarCard(props: {
    connection: Connection;
    live: boolean;
    draggable: boolean;
    dragSource: boolean;
    onConnect: (connection: Connection) => void;
    onEdit: (connection: Connection) => void;
    onDelete: (connection: Connection) => void;
    onDragStart: (id: string) => void;
    onDragEnd: () => void;
}) {
    const { connection } = props;
    const classes = ["sidebar-card", props.live ? "live" : "", props.dragSource ? "is-drag-source" : ""]
        .filter(Boolean).join(" ");
    return (
        <div
            className={classes}
            draggable={props.draggable}
            onDragStart={props.draggable ? (event) => {
                startConnectionDrag(event, connection.id);
                props.onDragStart(connection.id);
            } : undefined}
            onDragEnd={props.draggable ? props.onDragEnd : undefined}
            data-testid="sidebar-card"
            data-connection-id={connection.id}
        >
            <button
                type="button"
                className="sidebar-card-main"
                title={`连接到 ${connection.username}@${connection.host}:${connection.port} · 可拖动到文件夹`}
                onClick={() => props.onConnect(connection)}
            >
                <ConnectionAvatar connection={connection} live={props.live} size="small" />
                <span className="sidebar-card-text">
                    <span className="sidebar-card-name">{connection.name || connection.host}</span>
                    <span className="sidebar-card-address">{addressText(connection)}</span>
                </span>
            </button>
            <span className="sidebar-card-actions">
                <button type="button" className="icon-button" title="编辑连接" aria-label="编辑连接"
                    onClick={() => props.onEdit(connection)}>
                    <Pencil size={12} />
                </button>
                <button type="button" className="icon-button danger" title="删除连接" aria-label="删除连接"
                    onClick={() => props.onDelete(connection)}>
                    <Trash2 size={12} />
                </button>
            </span>
        </div>
    );
}

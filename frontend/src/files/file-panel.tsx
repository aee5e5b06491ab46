// The remote files of the session shown: one folder at a time, with upload (dialog or drop),
// download, new file/folder, rename, delete and chmod. Every operation is one command; the
// panel keeps no cache and lists the folder again after each change it makes.
import { useCallback, useLayoutEffect, useRef, useState, type MouseEvent } from "react";
import { ArrowUp, Folder, PanelRightClose, RefreshCw, Upload } from "lucide-react";
import type { SftpEntry } from "../bridge/command-client";
import { copyTextToClipboard } from "../common/clipboard";
import type { Notify } from "../common/toasts";
import { TtyFaceImage } from "../common/tty-face";
import { FileActionBar } from "./file-action-bar";
import { FileActionDialog } from "./file-action-dialog";
import { FileContextMenu, type FileMenuChoice } from "./file-context-menu";
import { FileEntryRow } from "./file-entry-row";
import { clampMenuPosition, menuHeight } from "./file-format";
import { FollowBanner } from "./follow-banner";
import type { PanelRequest } from "./panel-folder";
import { useFileActions } from "./use-file-actions";
import { useFileDrop } from "./use-file-drop";
import { useFileTransfers } from "./use-file-transfers";
import { usePanelFolder } from "./use-panel-folder";
import "./file-panel.css";

export interface FilePanelProps {
    connectionId: string;
    connectionName: string;
    /** The folder the host wants shown (null: the server's start folder), with its serial. */
    request: PanelRequest;
    followTerminal: boolean;
    realtimeFollow?: boolean;
    onToggleFollow: () => void;
    onPathResolved: (path: string) => void;
    onClose: () => void;
    onNotify: Notify;
}

interface MenuState {
    x: number;
    y: number;
    entry: SftpEntry | null;
}

/** All of the panel's state belongs to one connection: another connection starts afresh. */
export function FilePanel(props: FilePanelProps) {
    return <ConnectionFilePanel key={props.connectionId} {...props} />;
}

function ConnectionFilePanel(props: FilePanelProps) {
    const { connectionId, onNotify } = props;
    const [selectedPath, setSelectedPath] = useState<string | null>(null);
    const [menu, setMenu] = useState<MenuState | null>(null);
    const root = useRef<HTMLElement>(null);
    const list = useRef<HTMLDivElement>(null);

    const onShown = (path: string) => {
        setSelectedPath(null);
        props.onPathResolved(path);
    };
    const folder = usePanelFolder({ connectionId, request: props.request, onShown });
    const { listing, loading, currentPath, refresh } = folder;
    const transfers = useFileTransfers({ connectionId, onNotify, refresh });
    const { busy } = transfers;
    const drop = useFileDrop({
        root,
        listing,
        busy,
        uploadDropped: transfers.uploadDropped,
        uploadLocal: transfers.uploadLocal,
    });
    const actions = useFileActions({
        connectionId,
        currentPath,
        refreshPath: folder.refreshPath,
        hasListing: listing !== null,
        onNotify,
        refresh,
    });

    // Another folder is read from its top, not from where the last one was scrolled to.
    useLayoutEffect(() => {
        if (list.current) list.current.scrollTop = 0;
    }, [currentPath]);

    const copyPath = async (path: string) => {
        if (await copyTextToClipboard(path)) onNotify(`已复制远程路径：${path}`, "success");
        else onNotify("复制失败：剪贴板不可用", "error");
    };

    const choose = (choice: FileMenuChoice, entry: SftpEntry | null) => {
        switch (choice) {
            case "open":
                if (entry) folder.open(entry.path);
                return;
            case "download":
                if (entry) void transfers.download(entry);
                return;
            case "new-file":
            case "new-folder":
            case "rename":
            case "chmod":
            case "delete":
                actions.openAction(choice, entry);
                return;
            case "copy-path":
                if (entry) void copyPath(entry.path);
                return;
            case "copy-current":
                void copyPath(currentPath ?? folder.refreshPath ?? "/");
                return;
            case "refresh":
                refresh();
                return;
        }
    };

    const openMenu = (event: MouseEvent) => {
        event.preventDefault();
        const row = (event.target as HTMLElement).closest<HTMLElement>(".file-entry");
        const entry = listing?.entries.find((e) => e.path === row?.dataset.path) ?? null;
        setSelectedPath(entry?.path ?? null);
        const at = clampMenuPosition(event.clientX, event.clientY, menuHeight(entry), window.innerWidth, window.innerHeight);
        setMenu({ ...at, entry });
    };
    const closeMenu = useCallback(() => setMenu(null), []);

    const createFolder = async (name: string) => {
        if (!listing) return false;
        const made = await transfers.createFolder(listing.path, name);
        if (made) refresh();
        return made;
    };

    const classes = [
        "file-browser-panel",
        drop.dragOver ? "is-drag-over" : "",
        drop.dropFolder ? "is-folder-drop-active" : "",
    ].filter(Boolean);

    return (
        <aside
            ref={root}
            className={classes.join(" ")}
            aria-label="远程文件"
            data-testid="file-panel"
            {...drop.panelHandlers}
        >
            <header className="file-panel-head">
                <Folder size={18} className="file-panel-icon" />
                <div className="file-panel-title">
                    <strong>远程文件</strong>
                    <span>{props.connectionName}</span>
                </div>
                <button
                    type="button"
                    className="icon-button"
                    title="刷新远程目录"
                    aria-label="刷新远程目录"
                    disabled={loading || busy !== null}
                    onClick={refresh}
                    data-testid="file-refresh"
                >
                    <RefreshCw size={15} className={loading ? "spin" : undefined} />
                </button>
                <button
                    type="button"
                    className="icon-button"
                    title="收起文件面板（可从顶栏的文件夹按钮重新打开）"
                    aria-label="收起远程文件面板"
                    onClick={props.onClose}
                >
                    <PanelRightClose size={15} />
                </button>
            </header>

            <FollowBanner following={props.followTerminal} realtime={props.realtimeFollow ?? false} onToggle={props.onToggleFollow} />

            <div className="file-toolbar">
                <button
                    type="button"
                    className="icon-button"
                    title="上一级目录"
                    aria-label="上一级目录"
                    disabled={!listing?.parentPath || loading || busy !== null}
                    onClick={() => listing?.parentPath && folder.open(listing.parentPath)}
                    data-testid="file-up"
                >
                    <ArrowUp size={15} />
                </button>
                <div className="file-path-box" title={listing?.path} data-testid="file-path">
                    {listing ? listing.path : "正在读取目录…"}
                </div>
            </div>

            <FileActionBar
                enabled={listing !== null}
                busy={busy}
                onUpload={() => listing && void transfers.uploadFromDialog(listing.path)}
                onCreateFolder={createFolder}
            />

            {folder.error && (
                <div className="file-error-banner" role="alert" data-testid="file-error">
                    <TtyFaceImage mood="error" size={26} />
                    <span>{folder.error}</span>
                    <button type="button" className="button small ghost" onClick={refresh}>
                        重试
                    </button>
                </div>
            )}

            <div ref={list} className="file-list" onContextMenu={openMenu} data-testid="file-list">
                {!listing && loading && (
                    <div className="file-list-state">
                        <TtyFaceImage mood="sleepy" size={40} />
                        <span>正在连接 SFTP 并读取目录…</span>
                    </div>
                )}
                {listing && listing.entries.length === 0 && !loading && (
                    <div className="file-list-state">
                        <TtyFaceImage mood="idle" size={40} />
                        <strong>这个目录是空的</strong>
                        <span>拖拽本地文件到这里即可上传</span>
                    </div>
                )}
                {listing?.entries.map((entry) => (
                    <FileEntryRow
                        key={entry.path}
                        entry={entry}
                        selected={selectedPath === entry.path}
                        dropTarget={entry.isDir && drop.dropFolder === entry.path}
                        busy={busy !== null}
                        downloading={busy === `download:${entry.path}`}
                        folderDrop={entry.isDir ? drop.folderHandlers(entry.path) : null}
                        onOpen={folder.open}
                        onSelect={setSelectedPath}
                        onDownload={(file) => void transfers.download(file)}
                    />
                ))}
            </div>

            <footer className="file-panel-foot">
                <span data-testid="file-count">{listing ? `${listing.entries.length} 项` : "SFTP"}</span>
                <span>右键文件可操作</span>
            </footer>

            {drop.dragOver && !drop.dropFolder && (
                <div className="file-drop-overlay">
                    <Upload size={28} />
                    <strong>松开上传</strong>
                    <span>{currentPath ?? "远程目录"}</span>
                </div>
            )}
            {menu && (
                <FileContextMenu
                    x={menu.x}
                    y={menu.y}
                    entry={menu.entry}
                    busy={busy !== null}
                    loading={loading}
                    onChoose={(choice) => choose(choice, menu.entry)}
                    onClose={closeMenu}
                />
            )}
            {actions.action && (
                <FileActionDialog
                    action={actions.action}
                    busy={actions.actionBusy}
                    error={actions.actionError}
                    onChange={actions.changeValue}
                    onSubmit={() => void actions.submitAction()}
                    onClose={actions.closeAction}
                />
            )}
        </aside>
    );
}

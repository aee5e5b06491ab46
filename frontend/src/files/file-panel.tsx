// The remote files of the session shown: one folder at a time, with upload (dialog or drop),
// download, new file/folder, rename, delete and chmod. Every operation is one command; the
// panel keeps no cache and lists the folder again after each change it makes.
import { useCallback, useEffect, useRef, useState, type DragEvent, type MouseEvent } from "react";
import {
    ArrowUp,
    Download,
    File as FileIcon,
    FileText,
    Folder,
    FolderPlus,
    Link,
    LoaderCircle,
    PanelRightClose,
    RefreshCw,
    Upload,
} from "lucide-react";
import {
    errorText,
    managedSubscription,
    pickDownloadTarget,
    pickUploadFiles,
    sftpChmod,
    sftpCreateDir,
    sftpCreateFile,
    sftpDelete,
    sftpDownloadFile,
    sftpList,
    sftpRename,
    sftpUploadBytes,
    sftpUploadLocal,
    type SftpEntry,
    type SftpListing,
    type WindowFileDropEvent,
} from "../bridge/command-client";
import { copyTextToClipboard } from "../common/clipboard";
import type { Notify } from "../common/toasts";
import { DragDepth } from "../common/drag-depth";
import { TtyFaceImage } from "../common/tty-face";
import { FileActionDialog, type FileAction, type FileActionKind } from "./file-action-dialog";
import { FileContextMenu, type FileMenuChoice } from "./file-context-menu";
import {
    actionParentPath,
    clampMenuPosition,
    fileEntryIcon,
    formatFileSize,
    formatModeOctal,
    formatModifiedTime,
    formatPermissionString,
    isThreeOctalDigits,
    isValidEntryName,
    localFileName,
    menuHeight,
    readFileAsBase64,
} from "./file-format";
import { ListingSequencer } from "./file-listing";
import { FollowBanner } from "./follow-banner";
import "./file-panel.css";

export interface FilePanelProps {
    connectionId: string;
    connectionName: string;
    requestedPath: string | null;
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

const ACTION_WORD: Record<FileActionKind, string> = {
    rename: "重命名",
    delete: "删除",
    chmod: "修改权限",
    "new-file": "新建文件",
    "new-folder": "新建文件夹",
};

const INITIAL_VALUE: Record<FileActionKind, (entry: SftpEntry | null) => string> = {
    rename: (entry) => entry?.name ?? "",
    chmod: (entry) => formatModeOctal(entry?.permissions ?? null),
    "new-file": () => "untitled.txt",
    "new-folder": () => "新建文件夹",
    delete: () => "",
};

const DROP_ZONE = "panel";
const UPLOAD_LIMIT_BYTES = 134_217_728;

function EntryIcon(props: { entry: SftpEntry; dropTarget: boolean }) {
    switch (fileEntryIcon(props.entry, props.dropTarget)) {
        case "upload":
            return <Upload size={16} />;
        case "folder":
            return <Folder size={16} />;
        case "link":
            return <Link size={16} />;
        case "text":
            return <FileText size={16} />;
        default:
            return <FileIcon size={16} />;
    }
}

export function FilePanel(props: FilePanelProps) {
    const { connectionId, requestedPath, onPathResolved, onNotify } = props;
    const [listing, setListing] = useState<SftpListing | null>(null);
    const [loading, setLoading] = useState(false);
    const [error, setError] = useState<string | null>(null);
    const [selectedPath, setSelectedPath] = useState<string | null>(null);
    const [busy, setBusy] = useState<string | null>(null);
    const [dragOver, setDragOver] = useState(false);
    const [dropFolder, setDropFolder] = useState<string | null>(null);
    const [menu, setMenu] = useState<MenuState | null>(null);
    const [action, setAction] = useState<FileAction | null>(null);
    const [actionBusy, setActionBusy] = useState(false);
    const [actionError, setActionError] = useState<string | null>(null);
    const [newFolderOpen, setNewFolderOpen] = useState(false);
    const [newFolderName, setNewFolderName] = useState("");

    const lastPath = useRef<string | null>(requestedPath);
    const shownRequest = useRef<string | null | undefined>(undefined);
    const stateConnection = useRef<string | null>(null);
    const sequencer = useRef(new ListingSequencer());
    const dragDepth = useRef(new DragDepth());
    const root = useRef<HTMLElement>(null);
    // The latest values for handlers that outlive a render (the shell's drop event).
    const latest = useRef({ listing, busy });
    latest.current = { listing, busy };

    const load = useCallback(
        (path: string | null) => {
            const ticket = sequencer.current.begin();
            setLoading(true);
            setError(null);
            sftpList(connectionId, path).then(
                (result) => {
                    if (!sequencer.current.isCurrent(ticket)) return;
                    lastPath.current = result.path;
                    shownRequest.current = result.path;
                    setListing(result);
                    setSelectedPath(null);
                    setLoading(false);
                    onPathResolved(result.path);
                },
                (failure) => {
                    if (!sequencer.current.isCurrent(ticket)) return;
                    setError(errorText(failure));
                    setLoading(false);
                },
            );
        },
        [connectionId, onPathResolved],
    );

    const loadRef = useRef(load);
    loadRef.current = load;
    // Runs only when the host's wishes change: the echo of the panel's own listings through
    // onPathResolved equals shownRequest and lists nothing again.
    useEffect(() => {
        const load = loadRef.current;
        if (stateConnection.current !== connectionId) {
            stateConnection.current = connectionId;
            sequencer.current.invalidate();
            shownRequest.current = requestedPath;
            lastPath.current = requestedPath;
            setListing(null);
            setError(null);
            setSelectedPath(null);
            load(requestedPath);
        } else if (requestedPath !== shownRequest.current) {
            shownRequest.current = requestedPath;
            load(requestedPath);
        }
    }, [connectionId, requestedPath]);

    useEffect(() => () => sequencer.current.invalidate(), []);

    const refresh = useCallback(() => load(lastPath.current), [load]);
    const openFolder = (path: string) => {
        shownRequest.current = path;
        load(path);
    };

    const currentPath = listing?.path ?? null;

    // --- Uploads ---

    const uploadFromDialog = async () => {
        if (!listing || busy) return;
        const paths = await pickUploadFiles(listing.path).catch(() => [] as string[]);
        if (paths.length === 0) return;
        await uploadLocal(paths, listing.path);
    };

    const uploadLocal = async (paths: string[], target: string) => {
        setBusy("upload");
        try {
            const results = await sftpUploadLocal(connectionId, paths, target);
            onNotify(`已上传 ${results.length} 个文件到 ${target}`, "success");
            refresh();
        } catch (failure) {
            onNotify(`上传失败：${errorText(failure)}`, "error");
        } finally {
            setBusy(null);
        }
    };

    const uploadDropped = async (files: File[], target: string) => {
        setBusy("upload");
        try {
            for (const file of files) {
                // The back end refuses this too; checking first keeps a huge file out of memory.
                if (file.size > UPLOAD_LIMIT_BYTES) throw "文件超过 128 MB 上限";
                await sftpUploadBytes(connectionId, target, file.name, await readFileAsBase64(file));
            }
            onNotify(`已上传 ${files.length} 个文件到 ${target}`, "success");
            refresh();
        } catch (failure) {
            onNotify(`拖拽上传失败：${errorText(failure)}`, "error");
        } finally {
            setBusy(null);
        }
    };

    // A drop from another program reaches the page through the shell, with local paths and the
    // point of the drop; the files are streamed from disk by the back end.
    const uploadLocalRef = useRef(uploadLocal);
    uploadLocalRef.current = uploadLocal;
    useEffect(() => {
        const onDrop = (event: WindowFileDropEvent) => {
            dragDepth.current.reset();
            setDragOver(false);
            setDropFolder(null);
            const panel = root.current;
            const under = document.elementFromPoint(event.x, event.y);
            if (!panel || !under || !panel.contains(under)) return;
            const { listing: shown, busy: running } = latest.current;
            if (!shown || running || event.paths.length === 0) return;
            const row = under.closest<HTMLElement>(".file-entry.is-dir");
            const target = row?.dataset.path ?? shown.path;
            void uploadLocalRef.current(event.paths, target);
        };
        const subscription = managedSubscription("window-file-drop", onDrop);
        subscription.ready.catch(() => {});
        return subscription.release;
    }, []);

    const hasFiles = (event: DragEvent) => {
        const types = Array.from(event.dataTransfer?.types ?? []);
        return types.includes("Files") || types.includes("text/uri-list");
    };

    const onPanelDragEnter = (event: DragEvent) => {
        if (!hasFiles(event)) return;
        event.preventDefault();
        if (dragDepth.current.enter(DROP_ZONE)) setDragOver(true);
    };
    const onPanelDragOver = (event: DragEvent) => {
        if (!hasFiles(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = "copy";
    };
    const onPanelDragLeave = () => {
        if (dragDepth.current.leave(DROP_ZONE)) {
            setDragOver(false);
            setDropFolder(null);
        }
    };
    const onPanelDrop = (event: DragEvent, folder: string | null) => {
        event.preventDefault();
        event.stopPropagation();
        dragDepth.current.reset();
        setDragOver(false);
        setDropFolder(null);
        const files = Array.from(event.dataTransfer?.files ?? []);
        const target = folder ?? currentPath;
        if (!listing || !target || busy || files.length === 0) return;
        void uploadDropped(files, target);
    };

    // --- Download ---

    const download = async (entry: SftpEntry) => {
        if (busy) return;
        const local = await pickDownloadTarget(entry.name, localFileName(entry.name) || "download").catch(() => null);
        if (!local) return;
        setBusy(`download:${entry.path}`);
        try {
            await sftpDownloadFile(connectionId, entry.path, local);
            onNotify(`已下载 ${entry.name} 到 ${local}`, "success");
        } catch (failure) {
            onNotify(`下载失败：${errorText(failure)}`, "error");
        } finally {
            setBusy(null);
        }
    };

    // --- New folder row ---

    const createFolderFromRow = async () => {
        const name = newFolderName.trim();
        if (!listing || name === "" || busy) return;
        setBusy("mkdir");
        try {
            await sftpCreateDir(connectionId, listing.path, name);
            onNotify(`已创建远程文件夹「${name}」`, "success");
            setNewFolderOpen(false);
            setNewFolderName("");
            refresh();
        } catch (failure) {
            onNotify(`新建文件夹失败：${errorText(failure)}`, "error");
        } finally {
            setBusy(null);
        }
    };

    // --- Menu and dialog ---

    const openAction = (kind: FileActionKind, entry: SftpEntry | null, given: string | null = null) => {
        setActionError(null);
        setAction({
            kind,
            entry,
            parentPath: actionParentPath(given, entry, currentPath, lastPath.current),
            value: INITIAL_VALUE[kind](entry),
        });
    };

    const copyPath = async (path: string) => {
        if (await copyTextToClipboard(path)) onNotify(`已复制远程路径：${path}`, "success");
        else onNotify("复制失败：剪贴板不可用", "error");
    };

    const choose = (choice: FileMenuChoice, entry: SftpEntry | null) => {
        switch (choice) {
            case "open":
                if (entry) openFolder(entry.path);
                return;
            case "download":
                if (entry) void download(entry);
                return;
            case "new-file":
            case "new-folder":
                openAction(choice, entry);
                return;
            case "rename":
            case "chmod":
            case "delete":
                openAction(choice, entry);
                return;
            case "copy-path":
                if (entry) void copyPath(entry.path);
                return;
            case "copy-current":
                void copyPath(currentPath ?? lastPath.current ?? "/");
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

    const submitAction = async () => {
        if (!action || actionBusy || !listing) return;
        const value = action.value.trim();
        const { kind, entry, parentPath } = action;
        if (kind === "delete" && !entry) return;
        if (kind === "chmod" && !isThreeOctalDigits(value)) {
            setActionError("请输入三位八进制权限，例如 755");
            return;
        }
        if (kind !== "delete" && kind !== "chmod" && !isValidEntryName(value)) {
            setActionError("请输入有效的名称（不能包含 / 或 \\）");
            return;
        }
        setActionBusy(true);
        setActionError(null);
        try {
            let message = "";
            if (kind === "rename" && entry) {
                await sftpRename(connectionId, entry.path, value);
                message = `已将「${entry.name}」重命名为「${value}」`;
            } else if (kind === "delete" && entry) {
                await sftpDelete(connectionId, entry.path);
                message = entry.isDir ? `已删除文件夹「${entry.name}」及其全部内容` : `已删除文件「${entry.name}」`;
            } else if (kind === "chmod" && entry) {
                const bits = await sftpChmod(connectionId, entry.path, parseInt(value, 8));
                message = `已将「${entry.name}」的权限修改为 ${formatModeOctal(bits)}`;
            } else if (kind === "new-file") {
                await sftpCreateFile(connectionId, parentPath, value);
                message = `已在 ${parentPath} 创建文件「${value}」`;
            } else if (kind === "new-folder") {
                await sftpCreateDir(connectionId, parentPath, value);
                message = `已在 ${parentPath} 创建文件夹「${value}」`;
            }
            setAction(null);
            onNotify(message, "success");
            refresh();
        } catch (failure) {
            const text = errorText(failure);
            setActionError(text);
            onNotify(`${ACTION_WORD[kind]}失败：${text}`, "error");
        } finally {
            setActionBusy(false);
        }
    };

    // --- Rendering ---

    const classes = [
        "file-browser-panel",
        dragOver ? "is-drag-over" : "",
        dropFolder ? "is-folder-drop-active" : "",
    ].filter(Boolean);

    return (
        <aside
            ref={root}
            className={classes.join(" ")}
            aria-label="远程文件"
            data-testid="file-panel"
            onDragEnter={onPanelDragEnter}
            onDragOver={onPanelDragOver}
            onDragLeave={onPanelDragLeave}
            onDrop={(event) => onPanelDrop(event, null)}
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
                    onClick={() => listing?.parentPath && openFolder(listing.parentPath)}
                    data-testid="file-up"
                >
                    <ArrowUp size={15} />
                </button>
                <div className="file-path-box" title={listing?.path} data-testid="file-path">
                    {listing ? listing.path : "正在读取目录…"}
                </div>
            </div>

            <div className="file-action-bar">
                <button
                    type="button"
                    className="button primary small"
                    title="选择本地文件上传到当前目录"
                    disabled={!listing || busy !== null}
                    onClick={() => void uploadFromDialog()}
                    data-testid="file-upload"
                >
                    {busy === "upload" ? <LoaderCircle size={14} className="spin" /> : <Upload size={14} />}
                    上传文件
                </button>
                <button
                    type="button"
                    className="button ghost small"
                    title="在当前目录新建文件夹"
                    disabled={!listing || busy !== null}
                    onClick={() => setNewFolderOpen((open) => !open)}
                    data-testid="file-new-folder"
                >
                    <FolderPlus size={14} />
                    新建文件夹
                </button>
                <span className="file-action-hint">或拖文件到这里</span>
                {newFolderOpen && (
                    <div className="file-new-folder-row">
                        <input
                            autoFocus
                            value={newFolderName}
                            placeholder="新文件夹名称"
                            spellCheck={false}
                            onChange={(event) => setNewFolderName(event.target.value)}
                            onKeyDown={(event) => {
                                if (event.key === "Enter") {
                                    event.preventDefault();
                                    void createFolderFromRow();
                                } else if (event.key === "Escape") {
                                    event.preventDefault();
                                    event.stopPropagation();
                                    setNewFolderOpen(false);
                                    setNewFolderName("");
                                }
                            }}
                            data-testid="file-new-folder-input"
                        />
                        <button
                            type="button"
                            className="button small"
                            disabled={!listing || newFolderName.trim() === "" || busy !== null}
                            onClick={() => void createFolderFromRow()}
                        >
                            创建
                        </button>
                    </div>
                )}
            </div>

            {error && (
                <div className="file-error-banner" role="alert" data-testid="file-error">
                    <TtyFaceImage mood="error" size={26} />
                    <span>{error}</span>
                    <button type="button" className="button small ghost" onClick={refresh}>
                        重试
                    </button>
                </div>
            )}

            <div className="file-list" onContextMenu={openMenu} data-testid="file-list">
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
                {listing?.entries.map((entry) => {
                    const target = entry.isDir && dropFolder === entry.path;
                    const downloading = busy === `download:${entry.path}`;
                    const rowClasses = [
                        "file-entry",
                        entry.isDir ? "is-dir" : "is-file",
                        selectedPath === entry.path ? "is-selected" : "",
                        target ? "is-drop-target" : "",
                    ].filter(Boolean);
                    const folderDrag = entry.isDir
                        ? {
                              onDragEnter: (event: DragEvent) => {
                                  if (!hasFiles(event)) return;
                                  event.preventDefault();
                                  setDropFolder(entry.path);
                              },
                              onDragOver: (event: DragEvent) => {
                                  if (!hasFiles(event)) return;
                                  event.preventDefault();
                                  event.dataTransfer.dropEffect = "copy";
                                  if (dropFolder !== entry.path) setDropFolder(entry.path);
                              },
                              onDragLeave: () => setDropFolder((f) => (f === entry.path ? null : f)),
                              onDrop: (event: DragEvent) => onPanelDrop(event, entry.path),
                          }
                        : {};
                    return (
                        <div key={entry.path} className={rowClasses.join(" ")} data-path={entry.path} {...folderDrag}>
                            <button
                                type="button"
                                className="file-entry-main"
                                title={
                                    entry.isDir
                                        ? `打开文件夹 ${entry.name} · 也可以把本地文件拖到这里直接上传到此文件夹`
                                        : `${entry.name} · ${formatPermissionString(entry)} · ${formatFileSize(entry.size)}`
                                }
                                onClick={() => (entry.isDir ? openFolder(entry.path) : setSelectedPath(entry.path))}
                                onDoubleClick={() => !entry.isDir && void download(entry)}
                            >
                                <span className="file-entry-icon">
                                    <EntryIcon entry={entry} dropTarget={target} />
                                </span>
                                <span className="file-entry-text">
                                    <strong className="file-entry-name">{entry.name}</strong>
                                    <span className="file-entry-meta">
                                        {target
                                            ? "松开即可上传到此文件夹"
                                            : entry.isDir
                                              ? "文件夹 · 可拖入文件直接上传"
                                              : `${formatFileSize(entry.size)} · ${formatModifiedTime(entry.modifiedAt)}`}
                                    </span>
                                </span>
                            </button>
                            {!entry.isDir && (
                                <button
                                    type="button"
                                    className="icon-button file-entry-download"
                                    title={`下载 ${entry.name}`}
                                    aria-label={`下载 ${entry.name}`}
                                    disabled={busy !== null}
                                    onClick={() => void download(entry)}
                                >
                                    {downloading ? <LoaderCircle size={14} className="spin" /> : <Download size={14} />}
                                </button>
                            )}
                        </div>
                    );
                })}
            </div>

            <footer className="file-panel-foot">
                <span data-testid="file-count">{listing ? `${listing.entries.length} 项` : "SFTP"}</span>
                <span>右键文件可操作</span>
            </footer>

            {dragOver && !dropFolder && (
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
            {action && (
                <FileActionDialog
                    action={action}
                    busy={actionBusy}
                    error={actionError}
                    onChange={(value) => {
                        setActionError(null);
                        setAction((current) => (current ? { ...current, value } : current));
                    }}
                    onSubmit={() => void submitAction()}
                    onClose={() => setAction(null)}
                />
            )}
        </aside>
    );
}

// One row of the file list: its main button opens a folder or selects a file (a double click
// downloads it), a file has a download button, and a folder row takes drops of its own.
import type { DragEvent } from "react";
import { Download, File as FileIcon, FileText, Folder, Link, LoaderCircle, Upload } from "lucide-react";
import type { SftpEntry } from "../bridge/command-client";
import { fileEntryIcon, formatFileSize, formatModifiedTime, formatPermissionString } from "./file-format";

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

export interface FolderDropHandlers {
    onDragEnter: (event: DragEvent) => void;
    onDragOver: (event: DragEvent) => void;
    onDragLeave: () => void;
    onDrop: (event: DragEvent) => void;
}

export function FileEntryRow(props: {
    entry: SftpEntry;
    selected: boolean;
    dropTarget: boolean;
    busy: boolean;
    downloading: boolean;
    folderDrop: FolderDropHandlers | null;
    onOpen: (path: string) => void;
    onSelect: (path: string) => void;
    onDownload: (entry: SftpEntry) => void;
}) {
    const { entry, dropTarget } = props;
    const classes = [
        "file-entry",
        entry.isDir ? "is-dir" : "is-file",
        props.selected ? "is-selected" : "",
        dropTarget ? "is-drop-target" : "",
    ].filter(Boolean);
    return (
        <div className={classes.join(" ")} data-path={entry.path} {...(props.folderDrop ?? {})}>
            <button
                type="button"
                className="file-entry-main"
                title={
                    entry.isDir
                        ? `打开文件夹 ${entry.name} · 也可以把本地文件拖到这里直接上传到此文件夹`
                        : `${entry.name} · ${formatPermissionString(entry)} · ${formatFileSize(entry.size)}`
                }
                onClick={() => (entry.isDir ? props.onOpen(entry.path) : props.onSelect(entry.path))}
                onDoubleClick={() => !entry.isDir && props.onDownload(entry)}
            >
                <span className="file-entry-icon">
                    <EntryIcon entry={entry} dropTarget={dropTarget} />
                </span>
                <span className="file-entry-text">
                    <strong className="file-entry-name">{entry.name}</strong>
                    <span className="file-entry-meta">
                        {dropTarget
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
                    disabled={props.busy}
                    onClick={() => props.onDownload(entry)}
                >
                    {props.downloading ? <LoaderCircle size={14} className="spin" /> : <Download size={14} />}
                </button>
            )}
        </div>
    );
}

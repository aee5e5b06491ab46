// The action dialog's operations: rename, delete, chmod, new file and new folder. The dialog
// stays open with the failure's text as its error line; a success closes it and refreshes.
import { useState } from "react";
import {
    errorText,
    sftpChmod,
    sftpCreateDir,
    sftpCreateFile,
    sftpDelete,
    sftpRename,
    type SftpEntry,
} from "../bridge/command-client";
import type { Notify } from "../common/toasts";
import type { FileAction, FileActionKind } from "./file-action-dialog";
import { actionParentPath, failureToast, formatModeOctal, isThreeOctalDigits, isValidEntryName } from "./file-format";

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

/** Runs the request of one action; the success toast's text. */
async function perform(connectionId: string, action: FileAction, value: string): Promise<string> {
    const { kind, entry, parentPath } = action;
    if (kind === "rename" && entry) {
        await sftpRename(connectionId, entry.path, value);
        return `已将「${entry.name}」重命名为「${value}」`;
    }
    if (kind === "delete" && entry) {
        await sftpDelete(connectionId, entry.path);
        return entry.isDir ? `已删除文件夹「${entry.name}」及其全部内容` : `已删除文件「${entry.name}」`;
    }
    if (kind === "chmod" && entry) {
        const bits = await sftpChmod(connectionId, entry.path, parseInt(value, 8));
        return `已将「${entry.name}」的权限修改为 ${formatModeOctal(bits)}`;
    }
    if (kind === "new-file") {
        await sftpCreateFile(connectionId, parentPath, value);
        return `已在 ${parentPath} 创建文件「${value}」`;
    }
    if (kind === "new-folder") {
        await sftpCreateDir(connectionId, parentPath, value);
        return `已在 ${parentPath} 创建文件夹「${value}」`;
    }
    return "";
}

export function useFileActions(options: {
    connectionId: string;
    currentPath: string | null;
    refreshPath: string | null;
    hasListing: boolean;
    onNotify: Notify;
    refresh: () => void;
}) {
    const { connectionId, onNotify, refresh } = options;
    const [action, setAction] = useState<FileAction | null>(null);
    const [actionBusy, setActionBusy] = useState(false);
    const [actionError, setActionError] = useState<string | null>(null);

    const openAction = (kind: FileActionKind, entry: SftpEntry | null) => {
        setActionError(null);
        setAction({
            kind,
            entry,
            parentPath: actionParentPath(null, entry, options.currentPath, options.refreshPath),
            value: INITIAL_VALUE[kind](entry),
        });
    };

    const changeValue = (value: string) => {
        setActionError(null);
        setAction((current) => (current ? { ...current, value } : current));
    };

    const submitAction = async () => {
        if (!action || actionBusy || !options.hasListing) return;
        const value = action.value.trim();
        const { kind, entry } = action;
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
            const message = await perform(connectionId, action, value);
            setAction(null);
            onNotify(message, "success");
            refresh();
        } catch (failure) {
            const text = errorText(failure);
            setActionError(text);
            onNotify(failureToast(ACTION_WORD[kind], text), "error");
        } finally {
            setActionBusy(false);
        }
    };

    return {
        action,
        actionBusy,
        actionError,
        openAction,
        changeValue,
        submitAction,
        closeAction: () => setAction(null),
    };
}

// The only way the front end reaches the back end: one wrapper per command, the event
// subscriptions and the window shell's file dialogs.
import type {
    AiChatReply,
    AiMessage,
    AiSettingsInput,
    AiSettingsView,
    AppIconMood,
    AutoBackupEntry,
    AutoBackupRunResult,
    AutoBackupSettingsInput,
    AutoBackupSettingsView,
    BackgroundImageDataUrl,
    Connection,
    ConnectionInput,
    ExportBackupResult,
    Folder,
    FolderInput,
    ImportBackupResult,
    ServerStatus,
    SftpListing,
    SshEventMap,
    TransferResult,
} from "./bridge-types";

export * from "./bridge-types";

export interface ShellEventEnvelope {
    event: string;
    payload: unknown;
}

export interface VaxelShell {
    invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
    listen(event: string, handler: (envelope: ShellEventEnvelope) => void): Promise<() => void>;
    ack(sessionId: string, bytes: number): void;
    /** Set when the window is driven by automation (the end-to-end tests). */
    automation?: boolean;
}

declare global {
    interface Window {
        __VAXEL__?: VaxelShell;
    }
}

export const SHELL_MISSING_TEXT = "Vaxel SSH 窗口接口不可用（页面不在应用窗口中运行）";

function shell(): VaxelShell {
    const candidate = (globalThis as { __VAXEL__?: VaxelShell }).__VAXEL__;
    if (!candidate) throw SHELL_MISSING_TEXT;
    return candidate;
}

/** Sends one command; a missing shell fails the call instead of throwing at import time. */
export function invokeCommand<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    try {
        return shell().invoke(cmd, args) as Promise<T>;
    } catch (error) {
        return Promise.reject(error);
    }
}

/** Turns any failure value into the text shown to the user. */
export function errorText(error: unknown): string {
    if (typeof error === "string") return error;
    if (error instanceof Error) return error.message;
    if (typeof error === "object" && error !== null && "message" in error) {
        const message = (error as { message: unknown }).message;
        if (typeof message === "string") return message;
    }
    try {
        const json = JSON.stringify(error);
        if (json !== undefined) return json;
    } catch {
        // Falls through to the plain string form (e.g. a value that refers to itself).
    }
    return String(error);
}

// --- Commands, in the order of the command table ---

export const listConnections = () => invokeCommand<Connection[]>("list_connections", {});
export const saveConnection = (input: ConnectionInput) =>
    invokeCommand<Connection>("save_connection", { input });
export const deleteConnection = (id: string) =>
    invokeCommand<unknown>("delete_connection", { id }).then(() => undefined);
export const duplicateConnection = (id: string) =>
    invokeCommand<Connection>("duplicate_connection", { id });
export const moveConnection = (connectionId: string, folderId: string | null) =>
    invokeCommand<Connection>("move_connection", { connectionId, folderId });
export const listFolders = () => invokeCommand<Folder[]>("list_folders", {});
export const saveFolder = (input: FolderInput) => invokeCommand<Folder>("save_folder", { input });
export const deleteFolder = (id: string) =>
    invokeCommand<unknown>("delete_folder", { id }).then(() => undefined);
export const exportBackup = (path: string, password: string, includeSecrets: boolean) =>
    invokeCommand<ExportBackupResult>("export_backup", { path, password, includeSecrets });
export const importBackup = (path: string, password: string) =>
    invokeCommand<ImportBackupResult>("import_backup", { path, password });
export const getAutoBackupSettings = () =>
    invokeCommand<AutoBackupSettingsView>("get_auto_backup_settings", {});
export const updateAutoBackupSettings = (input: AutoBackupSettingsInput) =>
    invokeCommand<AutoBackupSettingsView>("update_auto_backup_settings", { input });
export const runAutoBackup = (day: string, cutoffDay: string, reason?: string | null) =>
    invokeCommand<AutoBackupRunResult>("run_auto_backup", {
        day,
        cutoffDay,
        reason: reason ?? null,
    });
export const listAutoBackups = () => invokeCommand<AutoBackupEntry[]>("list_auto_backups", {});
export const importAutoBackup = (path: string) =>
    invokeCommand<ImportBackupResult>("import_auto_backup", { path });
export const sftpList = (connectionId: string, path: string | null) =>
    invokeCommand<SftpListing>("sftp_list", { connectionId, path });
export const sftpUploadLocal = (connectionId: string, localPaths: string[], remoteDir: string) =>
    invokeCommand<TransferResult[]>("sftp_upload_local", { connectionId, localPaths, remoteDir });
export const sftpUploadBytes = (
    connectionId: string,
    remoteDir: string,
    fileName: string,
    dataBase64: string,
) =>
    invokeCommand<TransferResult>("sftp_upload_bytes", {
        connectionId,
        remoteDir,
        fileName,
        dataBase64,
    });
export const sftpDownloadFile = (connectionId: string, remotePath: string, localPath: string) =>
    invokeCommand<TransferResult>("sftp_download_file", { connectionId, remotePath, localPath });
export const sftpCreateDir = (connectionId: string, remoteParent: string, name: string) =>
    invokeCommand<string>("sftp_create_dir", { connectionId, remoteParent, name });
export const sftpCreateFile = (connectionId: string, remoteParent: string, name: string) =>
    invokeCommand<string>("sftp_create_file", { connectionId, remoteParent, name });
export const sftpRename = (connectionId: string, remotePath: string, newName: string) =>
    invokeCommand<string>("sftp_rename", { connectionId, remotePath, newName });
export const sftpDelete = (connectionId: string, remotePath: string) =>
    invokeCommand<unknown>("sftp_delete", { connectionId, remotePath }).then(() => undefined);
export const sftpChmod = (connectionId: string, remotePath: string, mode: number) =>
    invokeCommand<number>("sftp_chmod", { connectionId, remotePath, mode });
export const getAiSettings = () => invokeCommand<AiSettingsView>("get_ai_settings", {});
export const saveAiSettings = (input: AiSettingsInput) =>
    invokeCommand<AiSettingsView>("save_ai_settings", { input });
export const aiChat = (messages: AiMessage[], temperature?: number | null) =>
    invokeCommand<AiChatReply>("ai_chat", { request: { messages, temperature } });
export const sshConnect = (sessionId: string, connectionId: string, cols: number, rows: number) =>
    invokeCommand<unknown>("ssh_connect", { sessionId, connectionId, cols, rows }).then(
        () => undefined,
    );
export const sshWrite = (sessionId: string, data: string) =>
    invokeCommand<unknown>("ssh_write", { sessionId, data }).then(() => undefined);
export const sshResize = (sessionId: string, cols: number, rows: number) =>
    invokeCommand<unknown>("ssh_resize", { sessionId, cols, rows }).then(() => undefined);
/** Never fails: callers fire it and forget it. */
export const sshDisconnect = (sessionId: string): Promise<void> =>
    invokeCommand<unknown>("ssh_disconnect", { sessionId }).then(
        () => undefined,
        () => undefined,
    );
export const sshHostKeyResponse = (sessionId: string, accept: boolean) =>
    invokeCommand<unknown>("ssh_host_key_response", { sessionId, accept }).then(() => undefined);
export const setAppIcon = (mood: AppIconMood) =>
    invokeCommand<unknown>("set_app_icon", { mood }).then(() => undefined);
export const readBackgroundImage = (path: string) =>
    invokeCommand<BackgroundImageDataUrl>("read_background_image", { path });
export const serverStatus = (connectionId: string) =>
    invokeCommand<ServerStatus>("server_status", { connectionId });

/** Flow control: `bytes` decoded bytes of this session's output have been written. */
export function acknowledgeOutput(sessionId: string, bytes: number): void {
    const candidate = (globalThis as { __VAXEL__?: VaxelShell }).__VAXEL__;
    candidate?.ack(sessionId, bytes);
}

// --- Events ---

export type Unlisten = () => void;

/** App-wide subscription; the handler receives only the payload. */
export function listenEvent<K extends keyof SshEventMap>(
    event: K,
    handler: (payload: SshEventMap[K]) => void,
): Promise<Unlisten> {
    try {
        return shell().listen(event, (envelope) => handler(envelope.payload as SshEventMap[K]));
    } catch (error) {
        return Promise.reject(error);
    }
}


/**
 * A subscription that may be released before it has completed: whatever completes after
 * `release` is unsubscribed at once, and nothing is delivered after `release`.
 */
export function managedSubscription<K extends keyof SshEventMap>(
    event: K,
    handler: (payload: SshEventMap[K]) => void,
): { ready: Promise<void>; release: () => void } {
    let released = false;
    let unlisten: Unlisten | null = null;
    const ready = listenEvent(event, (payload) => {
        if (!released) handler(payload);
    }).then((stop) => {
        if (released) stop();
        else unlisten = stop;
    });
    return {
        ready,
        release: () => {
            released = true;
            if (unlisten) {
                const stop = unlisten;
                unlisten = null;
                stop();
            }
        },
    };
}

// --- Window shell dialogs ---

export interface DialogFilter {
    name: string;
    extensions: string[];
}

export interface OpenDialogOptions {
    multiple?: boolean;
    directory?: boolean;
    title?: string;
    defaultPath?: string;
    filters?: DialogFilter[];
}

export interface SaveDialogOptions {
    title?: string;
    defaultPath?: string;
    filters?: DialogFilter[];
}

export function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
    return invokeCommand<string | string[] | null>("plugin:dialog|open", { options });
}

export function saveDialog(options: SaveDialogOptions): Promise<string | null> {
    return invokeCommand<string | null>("plugin:dialog|save", { options });
}

/** One chosen path, or null for a cancel (anything that is not a non-empty text). */
export function singlePath(result: unknown): string | null {
    if (typeof result === "string" && result !== "") return result;
    if (Array.isArray(result) && typeof result[0] === "string" && result[0] !== "") {
        return result[0];
    }
    return null;
}

/** Chosen paths; an empty list means a cancel. */
export function pathList(result: unknown): string[] {
    if (typeof result === "string") return result === "" ? [] : [result];
    if (Array.isArray(result)) return result.filter((p): p is string => typeof p === "string");
    return [];
}

export const BACKUP_FILTER_NAME = "Vaxel SSH 加密备份";

export const pickBackgroundImage = () =>
    openDialog({
        multiple: false,
        directory: false,
        title: "选择全局背景图片",
        filters: [
            { name: "图片", extensions: ["png", "jpg", "jpeg", "webp", "gif", "bmp", "avif"] },
        ],
    }).then(singlePath);

export const pickPrivateKeyFile = () =>
    openDialog({ multiple: false, directory: false, title: "选择 SSH 私钥文件" }).then(singlePath);

export const pickUploadFiles = (defaultPath: string) =>
    openDialog({ multiple: true, title: "选择要上传到远端的文件", defaultPath }).then(pathList);

/** The title names the remote entry; the suggested name is the local one made from it. */
export const pickDownloadTarget = (entryName: string, localName: string) =>
    saveDialog({ title: `保存 ${entryName}`, defaultPath: localName }).then(singlePath);

export const pickBackupExportTarget = (defaultPath: string) =>
    saveDialog({
        title: "导出加密备份",
        defaultPath,
        filters: [{ name: BACKUP_FILTER_NAME, extensions: ["vaxelbackup"] }],
    }).then(singlePath);

export const pickBackupImportFile = () =>
    openDialog({
        title: "选择 Vaxel SSH 备份文件",
        multiple: false,
        directory: false,
        filters: [{ name: BACKUP_FILTER_NAME, extensions: ["vaxelbackup", "json"] }],
    }).then(singlePath);

export const pickAutoBackupFolder = (currentFolder: string) =>
    openDialog({
        directory: true,
        multiple: false,
        defaultPath: currentFolder,
        title: "选择自动备份存放目录",
    }).then(singlePath);

/** Sets the window's own theme; null follows the system. */
export const setWindowTheme = (theme: "light" | "dark" | null) =>
    invokeCommand<unknown>("plugin:window|set_theme", { theme }).then(() => undefined);

/** The shell's confirm returns a promise; a plain boolean (outside the app) is accepted too. */
export async function confirmAction(message: string): Promise<boolean> {
    const confirmFn = (globalThis as { confirm?: (text: string) => unknown }).confirm;
    if (typeof confirmFn !== "function") return false;
    return Boolean(await confirmFn(message));
}

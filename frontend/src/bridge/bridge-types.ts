// Records exchanged with the back end, as its commands and events write them.

export type AuthType = "password" | "key";

export interface Connection {
    id: string;
    name: string;
    host: string;
    port: number;
    username: string;
    authType: AuthType;
    keyPath: string | null;
    folderId: string | null;
    hasPassword: boolean;
    hasPassphrase: boolean;
    createdAt: number;
    updatedAt: number;
}

export interface ConnectionInput {
    id?: string | null;
    name: string;
    host: string;
    port: number;
    username: string;
    authType: AuthType;
    keyPath?: string | null;
    folderId?: string | null;
    password?: string | null;
    passphrase?: string | null;
}

export interface Folder {
    id: string;
    name: string;
    color: string;
    createdAt: number;
    updatedAt: number;
}

export interface FolderInput {
    id?: string | null;
    name: string;
    color?: string;
}

export interface ExportBackupResult {
    path: string;
    connectionCount: number;
    folderCount: number;
    secretCount: number;
}

export interface ImportBackupResult {
    importedConnections: number;
    skippedConnections: number;
    importedFolders: number;
    skippedFolders: number;
    importedSecrets: number;
    importedKnownHosts: number;
}

export interface AutoBackupSettingsView {
    enabled: boolean;
    directory: string;
    defaultDirectory: string;
    usesDefaultDirectory: boolean;
    retentionDays: number;
    lastBackupAt: number | null;
    lastBackupDay: string | null;
    lastBackupPath: string | null;
}

export interface AutoBackupSettingsInput {
    enabled: boolean;
    directory?: string | null;
    retentionDays: number;
}

export interface AutoBackupRunResult {
    day: string;
    path: string;
    connectionCount: number;
    folderCount: number;
    secretCount: number;
    removedDirectoryCount: number;
    createdAt: number;
}

export interface AutoBackupEntry {
    day: string;
    path: string;
    sizeBytes: number;
    modifiedAt: number;
}

export interface SftpEntry {
    name: string;
    path: string;
    isDir: boolean;
    isSymlink: boolean;
    size: number;
    modifiedAt: number;
    permissions: number | null;
}

export interface SftpListing {
    path: string;
    parentPath: string | null;
    entries: SftpEntry[];
}

export interface TransferResult {
    remotePath: string;
    fileName: string;
    sizeBytes: number;
}

export interface AiSettingsView {
    baseUrl: string;
    model: string;
    hasApiKey: boolean;
}

export interface AiSettingsInput {
    baseUrl: string;
    model: string;
    apiKey?: string | null;
    clearApiKey?: boolean;
}

export interface AiMessage {
    role: string;
    content: string;
}

export interface AiChatReply {
    content: string;
    model: string;
}

export const APP_ICON_MOODS = [
    "love", "happy", "cat", "wink", "wow", "idle", "confused", "sleepy", "error",
] as const;
export type AppIconMood = (typeof APP_ICON_MOODS)[number];

/** "data:" + MIME type + ";base64," + the file's bytes. */
export type BackgroundImageDataUrl = string;

export interface MemoryStatus {
    totalBytes: number;
    usedBytes: number;
    availableBytes: number;
    usagePercent: number | null;
    swapTotalBytes: number;
    swapUsedBytes: number;
    swapUsagePercent: number | null;
}

export interface DiskUsage {
    filesystem: string;
    mountPoint: string;
    totalBytes: number;
    usedBytes: number;
    availableBytes: number;
    usagePercent: number | null;
}

export interface ProcessEntry {
    pid: number;
    ppid: number;
    user: string;
    cpuPercent: number | null;
    memoryPercent: number | null;
    rssKb: number;
    name: string;
    command: string;
}

export interface ServerStatus {
    collectedAt: number;
    hostname: string;
    kernel: string;
    uptimeSeconds: number;
    loadAverage: (number | null)[];
    cpuCores: number;
    cpuModel: string;
    cpuUsagePercent: number | null;
    memory: MemoryStatus;
    disks: DiskUsage[];
    processes: ProcessEntry[];
    warnings: string[];
}

export interface SshStatusEvent {
    sessionId: string;
    status: "connecting" | "connected";
    message: string;
}

export interface SshDataEvent {
    sessionId: string;
    /** Received bytes, standard base64 with padding. */
    data: string;
}

export interface SshExitEvent {
    sessionId: string;
    code: number | null;
    signal: string | null;
    message: string;
}

export interface SshHostKeyEvent {
    sessionId: string;
    host: string;
    port: number;
    fingerprint: string;
    algorithm: string;
    changed: boolean;
    previousFingerprint: string | null;
}

/** Files dropped onto the window from another program: local paths and the point (CSS px). */
export interface WindowFileDropEvent {
    paths: string[];
    x: number;
    y: number;
}

export interface SshEventMap {
    "ssh-status": SshStatusEvent;
    "ssh-data": SshDataEvent;
    "ssh-exit": SshExitEvent;
    "ssh-host-key": SshHostKeyEvent;
    "window-file-drop": WindowFileDropEvent;
}

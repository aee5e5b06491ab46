// Small rules of the file panel: sizes, times, permission texts, names, menu placement.
import type { SftpEntry } from "../bridge/command-client";

export function formatFileSize(bytes: number): string {
    if (bytes < 1024) return `${bytes} B`;
    if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
    if (bytes < 1073741824) return `${(bytes / 1048576).toFixed(1)} MB`;
    return `${(bytes / 1073741824).toFixed(2)} GB`;
}

const two = (n: number) => String(n).padStart(2, "0");

export function formatModifiedTime(millis: number): string {
    if (!millis) return "—";
    const date = new Date(millis);
    if (Number.isNaN(date.getTime())) return "—";
    return `${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`;
}

function triplets(bits: number): string {
    let out = "";
    for (const shift of [6, 3, 0]) {
        const t = (bits >> shift) & 7;
        out += (t & 4 ? "r" : "-") + (t & 2 ? "w" : "-") + (t & 1 ? "x" : "-");
    }
    return out;
}

export function formatPermissionString(entry: Pick<SftpEntry, "isDir" | "isSymlink" | "permissions">): string {
    if (entry.permissions === null) return entry.isDir ? "drwxr-xr-x" : "-rw-r--r--";
    const type = entry.isDir ? "d" : entry.isSymlink ? "l" : "-";
    return type + triplets(entry.permissions);
}

export function formatModeOctal(permissions: number | null): string {
    return ((permissions ?? 0) & 511).toString(8).padStart(3, "0");
}

export const isThreeOctalDigits = (value: string) => /^[0-7]{3}$/.test(value);

export function describeModePreview(value: string, isDir: boolean): string {
    if (!isThreeOctalDigits(value)) return "请输入三位八进制权限";
    return (isDir ? "d" : "-") + triplets(parseInt(value, 8));
}

export function isValidEntryName(name: string): boolean {
    return name !== "" && name !== "." && name !== ".." && !/[/\\\u0000]/.test(name);
}

/** The server's name reduced to its last component, for a local file name. */
export function localFileName(name: string): string {
    const parts = name.split(/[/\\]/).filter((part) => part !== "");
    const last = parts.length ? parts[parts.length - 1] : "";
    return last === "." || last === ".." ? "" : last;
}

const TEXT_EXTENSIONS = [
    ".sh", ".bash", ".zsh", ".ps1", ".bat", ".cmd", ".py", ".js", ".ts", ".rs", ".json", ".yml",
    ".yaml", ".toml", ".conf", ".ini", ".log", ".txt", ".md",
];

export type FileEntryIconKind = "upload" | "folder" | "link" | "text" | "file";

export function fileEntryIcon(entry: Pick<SftpEntry, "name" | "isDir" | "isSymlink">, dropTarget: boolean): FileEntryIconKind {
    if (entry.isDir && dropTarget) return "upload";
    if (entry.isDir) return "folder";
    if (entry.isSymlink) return "link";
    const lower = entry.name.toLowerCase();
    return TEXT_EXTENSIONS.some((ext) => lower.endsWith(ext)) ? "text" : "file";
}

export const MENU_WIDTH = 226;

export function menuHeight(entry: Pick<SftpEntry, "isDir"> | null): number {
    if (!entry) return 190;
    return entry.isDir ? 328 : 286;
}

/** Keeps the whole menu inside the window, 8 px from every edge. */
export function clampMenuPosition(
    x: number,
    y: number,
    height: number,
    windowWidth: number,
    windowHeight: number,
): { x: number; y: number } {
    return {
        x: Math.max(8, Math.min(x, windowWidth - MENU_WIDTH - 8)),
        y: Math.max(8, Math.min(y, windowHeight - height - 8)),
    };
}

/** Base64 of a file's bytes, turned into text in slices so no call gets a huge argument list. */
export async function readFileAsBase64(file: Blob): Promise<string> {
    const bytes = new Uint8Array(await file.arrayBuffer());
    let text = "";
    for (let at = 0; at < bytes.length; at += 32768) {
        text += String.fromCharCode(...bytes.subarray(at, at + 32768));
    }
    return btoa(text);
}

/** The parent folder of a dialog: the given folder, an entry's own folder path, else fallbacks. */
export function actionParentPath(
    given: string | null,
    entry: Pick<SftpEntry, "isDir" | "path"> | null,
    current: string | null,
    lastPath: string | null,
): string {
    return given ?? (entry?.isDir ? entry.path : null) ?? current ?? lastPath ?? "/";
}

// The back end's own words for a failure the panel's prefix already names, said once.
const SAME_FAILURE: Record<string, string> = {
    新建文件夹: "新建远程文件夹失败：",
    重命名: "重命名失败：",
};

/** "{act}失败：{text}", without the back end's repeat of the same words in front of the cause. */
export function failureToast(act: string, text: string): string {
    const repeat = SAME_FAILURE[act];
    const cause = repeat !== undefined && text.startsWith(repeat) ? text.slice(repeat.length) : text;
    return `${act}失败：${cause}`;
}

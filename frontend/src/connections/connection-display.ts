// Display rules for saved connections and folders (pure, shared by the sidebar, pages and tabs).
import type { Connection, Folder } from "../bridge/command-client";
import { trimText } from "../common/text-rules";

export const AVATAR_TONES = ["mint", "blue", "violet", "amber", "rose"] as const;
export type AvatarTone = (typeof AVATAR_TONES)[number];

export function displayText(connection: Pick<Connection, "name" | "host">): string {
    return connection.name === "" ? connection.host : connection.name;
}

/** Tone of a text: a 32-bit rolling hash over its code points. */
export function toneOf(text: string): AvatarTone {
    let h = 0;
    for (const ch of text) {
        h = (Math.imul(h, 31) + (ch.codePointAt(0) ?? 0)) >>> 0;
    }
    return AVATAR_TONES[h % AVATAR_TONES.length];
}

export function avatarLetter(text: string): string {
    const first = Array.from(trimText(text))[0];
    return first === undefined ? "S" : first.toUpperCase();
}

export function avatarOf(connection: Pick<Connection, "name" | "host">): {
    letter: string;
    tone: AvatarTone;
} {
    const text = displayText(connection);
    return { letter: avatarLetter(text), tone: toneOf(text) };
}

export function addressText(connection: Pick<Connection, "username" | "host" | "port">): string {
    const base = `${connection.username}@${connection.host}`;
    return connection.port === 22 ? base : `${base}:${connection.port}`;
}

export function sshCommandText(connection: Pick<Connection, "username" | "host" | "port">): string {
    const host =
        connection.host.includes(":") && !connection.host.startsWith("[")
            ? `[${connection.host}]`
            : connection.host;
    const destination = `${connection.username}@${host}`;
    return connection.port === 22 ? `ssh ${destination}` : `ssh -p ${connection.port} ${destination}`;
}

/** Search over name, host, username, user@host and the folder's name. */
export function matchesSearch(
    connection: Connection,
    folderName: string,
    query: string,
): boolean {
    const haystack = [
        connection.name,
        connection.host,
        connection.username,
        `${connection.username}@${connection.host}`,
        folderName,
    ]
        .join(" ")
        .toLowerCase();
    return haystack.includes(query);
}

export function searchConnections(
    connections: Connection[],
    folders: Folder[],
    searchText: string,
): Connection[] {
    const query = trimText(searchText).toLowerCase();
    const names = new Map(folders.map((folder) => [folder.id, folder.name]));
    return connections.filter((connection) =>
        matchesSearch(
            connection,
            connection.folderId ? (names.get(connection.folderId) ?? "") : "",
            query,
        ),
    );
}

export interface FolderPaletteEntry {
    key: string;
    label: string;
    color: string;
}

export const FOLDER_PALETTE: readonly FolderPaletteEntry[] = [
    { key: "mint", label: "薄荷", color: "#2dd4bf" },
    { key: "sky", label: "天蓝", color: "#38bdf8" },
    { key: "violet", label: "紫罗兰", color: "#a78bfa" },
    { key: "amber", label: "琥珀", color: "#fbbf24" },
    { key: "rose", label: "玫瑰", color: "#fb7185" },
    { key: "slate", label: "石墨", color: "#94a3b8" },
    { key: "#e4c6d0", label: "藕荷", color: "#e4c6d0" },
    { key: "#cca4e3", label: "丁香", color: "#cca4e3" },
    { key: "#b0a4e3", label: "雪青", color: "#b0a4e3" },
    { key: "#789262", label: "竹青", color: "#789262" },
    { key: "#b9d5df", label: "月白", color: "#b9d5df" },
    { key: "#4b64a6", label: "黛蓝", color: "#4b64a6" },
    { key: "#2f7f8f", label: "石青", color: "#2f7f8f" },
    { key: "#d8a7a0", label: "檀粉", color: "#d8a7a0" },
];

export function resolveFolderColor(stored: unknown): FolderPaletteEntry {
    const exact = FOLDER_PALETTE.find((entry) => entry.key === stored);
    if (exact) return exact;
    if (typeof stored === "string" && /^#[0-9a-fA-F]{6}$/.test(stored)) {
        const lower = stored.toLowerCase();
        return { key: lower, label: "自定义", color: lower };
    }
    return FOLDER_PALETTE[0];
}

/** Splits connections by folder; unknown folder ids count as ungrouped. */
export function groupByFolder(
    connections: Connection[],
    folders: Folder[],
): { byFolder: Map<string, Connection[]>; ungrouped: Connection[] } {
    const byFolder = new Map<string, Connection[]>(folders.map((folder) => [folder.id, []]));
    const ungrouped: Connection[] = [];
    for (const connection of connections) {
        const list = connection.folderId !== null ? byFolder.get(connection.folderId) : undefined;
        if (list) list.push(connection);
        else ungrouped.push(connection);
    }
    return { byFolder, ungrouped };
}

/** The three connections changed most recently, newest first. */
export function recentConnections(connections: Connection[], count = 3): Connection[] {
    return [...connections].sort((a, b) => b.updatedAt - a.updatedAt).slice(0, count);
}

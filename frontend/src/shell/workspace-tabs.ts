// The workspace tab list: one ordered list of home, folder, group and terminal entries.
// Pure functions so that the root's handlers can run several changes in one turn.
import type { Connection } from "../bridge/command-client";

export type SessionStatus = "connecting" | "connected" | "disconnected" | "error";

export interface HomeTab {
    kind: "home";
    id: "home";
}

export interface FolderTab {
    kind: "folder";
    id: string;
    folderId: string;
}

export interface GroupTab {
    kind: "group";
    id: string;
    title: string;
    mode: "connection" | "tiled";
    connectionId?: string;
}

export interface TerminalSessionTab {
    kind: "terminal";
    id: string;
    groupId: string;
    connectionId: string;
    name: string;
    username: string;
    host: string;
    port: number;
    status: SessionStatus;
    statusMessage?: string;
}

export type ShownTab = HomeTab | FolderTab | GroupTab;
export type WorkspaceTab = ShownTab | TerminalSessionTab;

export const HOME_TAB: HomeTab = Object.freeze({ kind: "home", id: "home" });
export const TILED_GROUP_TITLE = "并发会话";

export type IdFactory = () => string;

/** A random UUID, or a time-and-random text where UUIDs are unavailable. */
export function newTabId(): string {
    try {
        const uuid = globalThis.crypto?.randomUUID?.();
        if (uuid) return uuid;
    } catch {
        // Falls through to the time-based id.
    }
    let random = "";
    for (let i = 0; i < 8; i += 1) random += Math.floor(Math.random() * 36).toString(36);
    return `session-${Date.now().toString(36)}-${random}`;
}

export const isShownTab = (tab: WorkspaceTab): tab is ShownTab => tab.kind !== "terminal";
export const isSession = (tab: WorkspaceTab): tab is TerminalSessionTab => tab.kind === "terminal";

export function sessionsOf(tabs: readonly WorkspaceTab[], groupId: string): TerminalSessionTab[] {
    return tabs.filter((tab): tab is TerminalSessionTab => isSession(tab) && tab.groupId === groupId);
}

export function makeSession(groupId: string, connection: Connection, id: string): TerminalSessionTab {
    return {
        kind: "terminal",
        id,
        groupId,
        connectionId: connection.id,
        name: connection.name,
        username: connection.username,
        host: connection.host,
        port: connection.port,
        status: "connecting",
        statusMessage: "正在准备终端…",
    };
}

export interface TabChange {
    tabs: WorkspaceTab[];
    activeId: string | null;
}

export function openHome(tabs: readonly WorkspaceTab[]): TabChange {
    if (tabs.some((tab) => tab.kind === "home")) return { tabs: [...tabs], activeId: HOME_TAB.id };
    return { tabs: [HOME_TAB, ...tabs], activeId: HOME_TAB.id };
}

export const folderTabId = (folderId: string) => `folder:${folderId}`;

export function openFolder(tabs: readonly WorkspaceTab[], folderId: string): TabChange {
    const existing = tabs.find((tab) => tab.kind === "folder" && tab.folderId === folderId);
    if (existing) return { tabs: [...tabs], activeId: existing.id };
    const tab: FolderTab = { kind: "folder", id: folderTabId(folderId), folderId };
    return { tabs: [...tabs, tab], activeId: tab.id };
}

export function openConnection(
    tabs: readonly WorkspaceTab[],
    connection: Connection,
    newId: IdFactory = newTabId,
): TabChange & { groupId: string } {
    const group: GroupTab = {
        kind: "group",
        id: `workspace:${newId()}`,
        title: connection.name,
        mode: "connection",
        connectionId: connection.id,
    };
    const session = makeSession(group.id, connection, newId());
    return { tabs: [...tabs, group, session], activeId: group.id, groupId: group.id };
}

/** Several connections in one tiled group; duplicates (same id) are dropped. */
export function uniqueConnections(connections: readonly Connection[]): Connection[] {
    const seen = new Set<string>();
    return connections.filter((connection) => {
        if (seen.has(connection.id)) return false;
        seen.add(connection.id);
        return true;
    });
}

export function openTiled(
    tabs: readonly WorkspaceTab[],
    connections: readonly Connection[],
    newId: IdFactory = newTabId,
): TabChange & { groupId: string } {
    const group: GroupTab = { kind: "group", id: `group:${newId()}`, title: TILED_GROUP_TITLE, mode: "tiled" };
    const sessions = connections.map((connection) => makeSession(group.id, connection, newId()));
    return { tabs: [...tabs, group, ...sessions], activeId: group.id, groupId: group.id };
}

export function addSession(
    tabs: readonly WorkspaceTab[],
    groupId: string,
    connection: Connection,
    newId: IdFactory = newTabId,
): TabChange & { sessionId: string } {
    const session = makeSession(groupId, connection, newId());
    return { tabs: [...tabs, session], activeId: groupId, sessionId: session.id };
}

export interface CloseResult extends TabChange {
    removedSessionIds: string[];
}

/** Removes an entry (a group with its sessions, a last session with its group). */
export function closeEntry(
    tabs: readonly WorkspaceTab[],
    activeId: string | null,
    id: string,
): CloseResult {
    const entry = tabs.find((tab) => tab.id === id);
    if (!entry) return { tabs: [...tabs], activeId, removedSessionIds: [] };
    const removed = new Set<string>([entry.id]);
    if (entry.kind === "group") {
        for (const session of sessionsOf(tabs, entry.id)) removed.add(session.id);
    } else if (entry.kind === "terminal") {
        if (sessionsOf(tabs, entry.groupId).length === 1) removed.add(entry.groupId);
    }
    const remaining = tabs.filter((tab) => !removed.has(tab.id));
    const removedSessionIds = tabs
        .filter((tab) => removed.has(tab.id) && isSession(tab))
        .map((tab) => tab.id);
    let nextActive = activeId;
    if (activeId === null || removed.has(activeId)) {
        nextActive = nextActiveAfter(tabs, removed);
    }
    return { tabs: remaining, activeId: nextActive, removedSessionIds };
}

/** The first shown tab after the first removed entry, else the last shown tab left, else none. */
export function nextActiveAfter(tabs: readonly WorkspaceTab[], removed: ReadonlySet<string>): string | null {
    const firstRemoved = tabs.findIndex((tab) => removed.has(tab.id));
    const after = tabs
        .slice(firstRemoved + 1)
        .find((tab) => isShownTab(tab) && !removed.has(tab.id));
    if (after) return after.id;
    const shown = tabs.filter((tab) => isShownTab(tab) && !removed.has(tab.id));
    return shown.length > 0 ? shown[shown.length - 1].id : null;
}

/** A fresh record for the same group takes the old one's place (appended if it is gone). */
export function replaceSession(
    tabs: readonly WorkspaceTab[],
    old: TerminalSessionTab,
    connection: Connection,
    newId: IdFactory = newTabId,
): { tabs: WorkspaceTab[]; session: TerminalSessionTab } {
    const session = makeSession(old.groupId, connection, newId());
    const index = tabs.findIndex((tab) => tab.id === old.id);
    if (index < 0) return { tabs: [...tabs, session], session };
    const next = [...tabs];
    next[index] = session;
    return { tabs: next, session };
}

export function setSessionStatus(
    tabs: readonly WorkspaceTab[],
    sessionId: string,
    status: SessionStatus,
    message: string | undefined,
): WorkspaceTab[] {
    let changed = false;
    const next = tabs.map((tab) => {
        if (tab.id !== sessionId || !isSession(tab)) return tab;
        if (tab.status === status && tab.statusMessage === message) return tab;
        changed = true;
        return { ...tab, status, statusMessage: message };
    });
    return changed ? next : (tabs as WorkspaceTab[]);
}

/** Groups of mode "connection" follow a renamed connection; session records keep their copies. */
export function renameGroupsOf(tabs: readonly WorkspaceTab[], connection: Connection): WorkspaceTab[] {
    let changed = false;
    const next = tabs.map((tab) => {
        if (
            tab.kind === "group" &&
            tab.mode === "connection" &&
            tab.connectionId === connection.id &&
            tab.title !== connection.name
        ) {
            changed = true;
            return { ...tab, title: connection.name };
        }
        return tab;
    });
    return changed ? next : (tabs as WorkspaceTab[]);
}

/** The group's focused session if still there, else its only session, else none. */
export function currentSessionOf(
    tabs: readonly WorkspaceTab[],
    groupId: string,
    focusedId: string | undefined,
): TerminalSessionTab | null {
    const sessions = sessionsOf(tabs, groupId);
    const focused = sessions.find((session) => session.id === focusedId);
    if (focused) return focused;
    return sessions.length === 1 ? sessions[0] : null;
}

export function groupStatus(sessions: readonly TerminalSessionTab[]): SessionStatus {
    if (sessions.some((s) => s.status === "connecting")) return "connecting";
    if (sessions.some((s) => s.status === "connected")) return "connected";
    if (sessions.some((s) => s.status === "error")) return "error";
    return "disconnected";
}

export function connectedSessionIds(tabs: readonly WorkspaceTab[]): string[] {
    return tabs.filter((tab) => isSession(tab) && tab.status === "connected").map((tab) => tab.id);
}

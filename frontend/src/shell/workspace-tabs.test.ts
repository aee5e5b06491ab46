import { describe, expect, it } from "vitest";
import type { Connection } from "../bridge/command-client";
import {
    HOME_TAB,
    closeEntry,
    currentSessionOf,
    groupStatus,
    openConnection,
    openFolder,
    openHome,
    openTiled,
    renameGroupsOf,
    replaceSession,
    sessionsOf,
    uniqueConnections,
    type TerminalSessionTab,
    type WorkspaceTab,
} from "./workspace-tabs";

function conn(id: string, name = id): Connection {
    return {
        id, name, host: `${id}.example`, port: 22, username: "u", authType: "password",
        keyPath: null, folderId: null, hasPassword: false, hasPassphrase: false,
        createdAt: 0, updatedAt: 0,
    };
}

function ids() {
    let n = 0;
    return () => `id${++n}`;
}

/** home, folder:f, group A (1 session), group B (2 sessions), group C (1 session) */
function fixture() {
    const newId = ids();
    let tabs: WorkspaceTab[] = [HOME_TAB];
    tabs = openFolder(tabs, "f").tabs;
    const a = openConnection(tabs, conn("a"), newId);
    const b = openConnection(a.tabs, conn("b"), newId);
    const b2 = { ...(sessionsOf(b.tabs, b.groupId)[0]), id: "b-second" };
    const c = openConnection([...b.tabs, b2], conn("c"), newId);
    return { tabs: c.tabs, a: a.groupId, b: b.groupId, c: c.groupId };
}

describe("opening tabs", () => {
    it("puts a reopened home tab first and activates an existing one", () => {
        const withFolder = openFolder([], "f").tabs;
        const reopened = openHome(withFolder);
        expect(reopened.tabs.map((t) => t.id)).toEqual(["home", "folder:f"]);
        expect(openHome(reopened.tabs).tabs).toHaveLength(2);
    });

    it("reuses a folder tab", () => {
        const once = openFolder([HOME_TAB], "f");
        const twice = openFolder(once.tabs, "f");
        expect(twice.tabs).toHaveLength(2);
        expect(twice.activeId).toBe("folder:f");
    });

    it("opens the same connection twice as two groups", () => {
        const newId = ids();
        const first = openConnection([], conn("a"), newId);
        const second = openConnection(first.tabs, conn("a"), newId);
        expect(second.tabs.filter((t) => t.kind === "group")).toHaveLength(2);
        expect(first.groupId).toBe("workspace:id1");
        expect(second.tabs[1]).toMatchObject({ kind: "terminal", groupId: first.groupId,
            status: "connecting", statusMessage: "正在准备终端…" });
    });

    it("opens a tiled group with one record per connection", () => {
        const list = uniqueConnections([conn("a"), conn("b"), conn("a")]);
        const result = openTiled([], list, ids());
        expect(result.tabs.map((t) => t.kind)).toEqual(["group", "terminal", "terminal"]);
        expect(result.tabs[0]).toMatchObject({ title: "并发会话", mode: "tiled", id: "group:id1" });
    });
});

describe("closing and the next active tab", () => {
    it.each<[string, (f: ReturnType<typeof fixture>) => string, (f: ReturnType<typeof fixture>) => string | null,
        (f: ReturnType<typeof fixture>) => string | null]>([
        ["rightmost active group activates the one to its left", (f) => f.c, (f) => f.c, (f) => f.b],
        ["middle active group activates the next shown tab", (f) => f.a, (f) => f.a, (f) => f.b],
        ["closing an inactive tab keeps the active one", (f) => f.a, (f) => f.c, (f) => f.c],
        ["closing home while active goes to the folder", () => "home", () => "home", () => "folder:f"],
        ["unknown id changes nothing", () => "nope", (f) => f.b, (f) => f.b],
    ])("%s", (_label, target, active, expected) => {
        const f = fixture();
        expect(closeEntry(f.tabs, active(f), target(f)).activeId).toBe(expected(f));
    });

    it("closing the last session of a group closes the group", () => {
        const f = fixture();
        const only = sessionsOf(f.tabs, f.c)[0];
        const result = closeEntry(f.tabs, f.c, only.id);
        expect(result.tabs.some((t) => t.id === f.c)).toBe(false);
        expect(result.activeId).toBe(f.b);
        expect(result.removedSessionIds).toEqual([only.id]);
    });

    it("closing one of several sessions keeps the group active", () => {
        const f = fixture();
        const result = closeEntry(f.tabs, f.b, "b-second");
        expect(result.activeId).toBe(f.b);
        expect(sessionsOf(result.tabs, f.b)).toHaveLength(1);
    });

    it("closing a group removes its sessions and reports them", () => {
        const f = fixture();
        const result = closeEntry(f.tabs, f.b, f.b);
        expect(result.removedSessionIds).toHaveLength(2);
        expect(sessionsOf(result.tabs, f.b)).toHaveLength(0);
    });

    it("never activates a session record", () => {
        // A session of group A appended after group C (added later).
        const f = fixture();
        const extra: TerminalSessionTab = { ...sessionsOf(f.tabs, f.a)[0], id: "late" };
        const tabs = [...f.tabs, extra];
        expect(closeEntry(tabs, f.c, f.c).activeId).toBe(f.b);
    });

    it("leaves none when the last shown tab closes", () => {
        expect(closeEntry([HOME_TAB], "home", "home").activeId).toBeNull();
    });
});

describe("records", () => {
    it("reconnecting keeps the place of the old record", () => {
        const f = fixture();
        const old = sessionsOf(f.tabs, f.b)[0];
        const index = f.tabs.indexOf(old);
        const result = replaceSession(f.tabs, old, conn("b"), () => "fresh");
        expect(result.tabs[index].id).toBe("fresh");
        expect(result.session.groupId).toBe(f.b);
        expect(result.tabs).toHaveLength(f.tabs.length);
    });

    it("renames connection groups but not session records", () => {
        const f = fixture();
        const renamed = renameGroupsOf(f.tabs, conn("a", "renamed"));
        expect(renamed.find((t) => t.id === f.a)).toMatchObject({ title: "renamed" });
        expect(sessionsOf(renamed, f.a)[0].name).toBe("a");
    });

    it("picks the current session", () => {
        const f = fixture();
        expect(currentSessionOf(f.tabs, f.b, "b-second")?.id).toBe("b-second");
        expect(currentSessionOf(f.tabs, f.b, "gone")).toBeNull();
        expect(currentSessionOf(f.tabs, f.a, undefined)?.groupId).toBe(f.a);
    });

    it.each([
        [["connecting", "connected"], "connecting"],
        [["connected", "error"], "connected"],
        [["error", "disconnected"], "error"],
        [["disconnected"], "disconnected"],
        [[], "disconnected"],
    ] as const)("group status of %j", (statuses, expected) => {
        const sessions = statuses.map((status, i) => ({ ...sessionsOf(fixture().tabs, fixture().a)[0], id: `${i}`, status }));
        expect(groupStatus(sessions)).toBe(expected);
    });
});

import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { Connection, Folder } from "../bridge/command-client";
import { ConnectionSidebar, FolderView, type ConnectionSidebarProps } from "../connections";
import { findPreset } from "../terminal";
import { HomePage } from "./home-page";
import { TabBar, type TabBarProps } from "./tab-bar";
import { HOME_TAB, openConnection, type WorkspaceTab } from "./workspace-tabs";

const EVIL = '<img src=x onerror="alert(1)">';

function conn(partial: Partial<Connection>): Connection {
    return {
        id: "c1", name: "web", host: "h.example", port: 22, username: "root", authType: "password",
        keyPath: null, folderId: null, hasPassword: false, hasPassphrase: false,
        createdAt: 0, updatedAt: 0, ...partial,
    };
}
const folder: Folder = { id: "f1", name: EVIL, color: "sky", createdAt: 0, updatedAt: 0 };
const noop = () => {};

function sidebarProps(change: Partial<ConnectionSidebarProps>): ConnectionSidebarProps {
    return {
        connections: [], folders: [], loading: false, centerCollapsed: false, onToggleCenter: noop,
        appIcon: "love", liveConnectionIds: new Set(), activeFolderId: null, draggingConnectionId: null,
        onOpenHome: noop, onNew: noop, onNewFolder: noop, onEditFolder: noop, onDeleteFolder: noop,
        onOpenFolder: noop, onNewInFolder: noop, onEdit: noop, onDelete: noop, onConnect: noop,
        onQuickConnect: () => true, onConnectionDragStart: noop, onConnectionDragEnd: noop,
        onMoveConnection: noop, ...change,
    };
}

function tabBarProps(tabs: WorkspaceTab[], change: Partial<TabBarProps> = {}): TabBarProps {
    return {
        tabs, folders: [folder], activeId: tabs[0]?.id ?? null, onSelect: noop, onClose: noop, onNew: noop,
        onOpenHome: noop, connectedCount: 0, broadcastEnabled: false, onToggleBroadcast: noop,
        theme: "dark", terminalPalette: findPreset("vaxel-dark")!, palettePreference: { mode: "auto" },
        onSelectTheme: noop, onSelectPalettePreference: noop, onOpenPalette: noop, onOpenSettings: noop,
        filePanelOpen: true, terminalWorkspaceActive: false, onToggleFilePanel: noop, aiPanelOpen: false,
        onToggleAiPanel: noop, serverStatusOpen: false, onToggleServerStatus: noop, ...change,
    };
}

describe("user data is shown only as text", () => {
    const hostile = conn({ name: EVIL, host: `${EVIL}.example`, username: EVIL, folderId: "f1" });
    it.each([
        ["sidebar", () => <ConnectionSidebar {...sidebarProps({ connections: [hostile], folders: [folder] })} />],
        ["folder page", () => (
            <FolderView folder={folder} connections={[hostile]} liveConnectionIds={new Set()}
                draggingConnectionId={null} onConnect={noop} onConnectMany={noop} onNotify={noop} onNew={noop}
                onEditConnection={noop} onDeleteConnection={noop} onDuplicateConnection={noop}
                onEditFolder={noop} onConnectionDragStart={noop} onConnectionDragEnd={noop} />
        )],
        ["home page", () => <HomePage connections={[hostile]} loading={false} onNew={noop} onConnect={noop} onClose={noop} />],
        ["tab bar", () => <TabBar {...tabBarProps([HOME_TAB, { kind: "folder", id: "folder:f1", folderId: "f1" },
            ...openConnection([], hostile).tabs])} />],
    ])("%s", (_label, view) => {
        const html = renderToStaticMarkup(view());
        // The only images are the application's own faces.
        expect(html.match(/<img[^>]*>/g)?.filter((tag) => !tag.startsWith('<img class="tty-face')) ?? []).toEqual([]);
        expect(html).toContain("&lt;img");
    });
});

describe("home page", () => {
    const many = [1, 2, 3, 4, 5].map((n) => conn({ id: `c${n}`, name: `s${n}`, updatedAt: n, port: n === 5 ? 2222 : 22 }));
    it("shows no recent section while loading", () => {
        expect(renderToStaticMarkup(<HomePage connections={many} loading onNew={noop} onConnect={noop} onClose={noop} />))
            .not.toContain("最近连接");
    });
    it("shows the three latest, with the port only when it is not 22", () => {
        const html = renderToStaticMarkup(
            <HomePage connections={many} loading={false} onNew={noop} onConnect={noop} onClose={noop} />);
        expect(html.match(/data-testid="home-recent-card"/g)).toHaveLength(3);
        expect(html).toContain("root@h.example:2222");
        expect(html).toContain("5 个连接");
        expect(html.indexOf("s5")).toBeLessThan(html.indexOf("s4"));
    });
});

describe("tab bar", () => {
    const attr = (html: string, testId: string) => {
        const match = new RegExp(`<button[^>]*data-testid="${testId}"[^>]*>`).exec(html);
        return match ? match[0] : null;
    };
    it("offers the home button only while no home tab exists", () => {
        expect(attr(renderToStaticMarkup(<TabBar {...tabBarProps([HOME_TAB])} />), "tab-bar-home")).toBeNull();
        expect(attr(renderToStaticMarkup(<TabBar {...tabBarProps([])} />), "tab-bar-home")).not.toBeNull();
    });
    it.each([
        [false, true],
        [true, false],
    ])("panel buttons with a group active=%s are disabled=%s", (active, disabled) => {
        const html = renderToStaticMarkup(<TabBar {...tabBarProps([HOME_TAB], { terminalWorkspaceActive: active })} />);
        for (const id of ["tab-bar-status", "tab-bar-ai", "tab-bar-files"]) {
            expect(attr(html, id)!.includes("disabled")).toBe(disabled);
        }
    });
    it.each([
        [1, false, true, false],
        [2, false, false, false],
        [3, true, false, true],
    ])("broadcast with %d connected, on=%s: disabled=%s, count shown=%s", (count, on, disabled, shown) => {
        const html = renderToStaticMarkup(
            <TabBar {...tabBarProps([HOME_TAB], { connectedCount: count, broadcastEnabled: on })} />);
        const button = attr(html, "tab-bar-broadcast")!;
        expect(button.includes("disabled")).toBe(disabled);
        expect(html.includes(`count-badge">${count}<`)).toBe(shown);
    });
    it("shows a tiled group with a connecting session as connecting with a loader", () => {
        const group = { kind: "group", id: "group:g", title: "并发会话", mode: "tiled" } as const;
        const base = openConnection([], conn({})).tabs[1] as Extract<WorkspaceTab, { kind: "terminal" }>;
        const tabs: WorkspaceTab[] = [group,
            { ...base, id: "s1", groupId: group.id, status: "connecting" },
            { ...base, id: "s2", groupId: group.id, status: "connected" }];
        const html = renderToStaticMarkup(<TabBar {...tabBarProps(tabs)} />);
        expect(html).toContain("status-connecting");
        expect(html).toContain("spin");
        expect(html).toContain("并发会话 · 2 个终端 · 1 个已连接");
    });
});

describe("sidebar", () => {
    it("lists connections of unknown folders under ungrouped and counts folders", () => {
        const html = renderToStaticMarkup(<ConnectionSidebar {...sidebarProps({
            connections: [conn({ id: "a", folderId: "gone" }), conn({ id: "b", folderId: "f1" })],
            folders: [{ ...folder, name: "prod" }],
        })} />);
        expect(html).toContain("1 个文件夹 · 2 个连接");
        const ungrouped = html.slice(html.indexOf('data-testid="sidebar-ungrouped"'));
        expect(ungrouped).toContain('data-connection-id="a"');
        expect(ungrouped).not.toContain('data-connection-id="b"');
    });
    it("shows the empty state and the loading rows", () => {
        expect(renderToStaticMarkup(<ConnectionSidebar {...sidebarProps({})} />)).toContain("还没有保存的连接");
        expect(renderToStaticMarkup(<ConnectionSidebar {...sidebarProps({ loading: true })} />)).toContain("skeleton-row short");
    });
});

// The workspace tabs and the terminal session records, with the handlers that open, close and
// replace them. The list is kept in a ref as well, read and written synchronously.
import { useCallback, useRef, useState, type MutableRefObject } from "react";
import { sshDisconnect, type Connection, type Folder } from "../bridge/command-client";
import type { Notify } from "../common/toasts";
import {
    HOME_TAB,
    addSession,
    closeEntry,
    openConnection,
    openFolder,
    openHome,
    openTiled,
    replaceSession,
    setSessionStatus,
    uniqueConnections,
    type GroupTab,
    type SessionStatus,
    type TerminalSessionTab,
    type WorkspaceTab,
} from "./workspace-tabs";

export function useWorkspaceTabs(options: {
    tabsRef: MutableRefObject<WorkspaceTab[]>;
    connectionsRef: MutableRefObject<Connection[]>;
    notify: Notify;
    onSessionsRemoved: (sessionIds: readonly string[]) => void;
}) {
    const { tabsRef, connectionsRef, notify, onSessionsRemoved } = options;
    const [tabs, setTabsState] = useState<WorkspaceTab[]>(tabsRef.current);
    const [activeId, setActiveState] = useState<string | null>(HOME_TAB.id);
    const activeRef = useRef<string | null>(HOME_TAB.id);

    const commitTabs = useCallback((next: WorkspaceTab[], nextActive: string | null = activeRef.current) => {
        tabsRef.current = next;
        activeRef.current = nextActive;
        setTabsState(next);
        setActiveState(nextActive);
    }, [tabsRef]);

    const onOpenHome = useCallback(() => {
        const change = openHome(tabsRef.current);
        commitTabs(change.tabs, change.activeId);
    }, [commitTabs, tabsRef]);

    const onOpenFolder = useCallback((folder: Folder) => {
        const change = openFolder(tabsRef.current, folder.id);
        commitTabs(change.tabs, change.activeId);
    }, [commitTabs, tabsRef]);

    const onConnect = useCallback((connection: Connection): string => {
        const change = openConnection(tabsRef.current, connection);
        commitTabs(change.tabs, change.activeId);
        return change.groupId;
    }, [commitTabs, tabsRef]);

    const onConnectMany = useCallback((list: Connection[]) => {
        const unique = uniqueConnections(list);
        if (unique.length === 0) return;
        if (unique.length === 1) {
            onConnect(unique[0]);
            notify("已打开 1 个 SSH 会话", "success");
            return;
        }
        const change = openTiled(tabsRef.current, unique);
        commitTabs(change.tabs, change.activeId);
        notify(`已在同一窗口并发打开 ${unique.length} 个 SSH 会话，可开启「同步输入」一起发送命令`, "success");
    }, [commitTabs, notify, onConnect, tabsRef]);

    const onAddSession = useCallback((group: GroupTab): string | null => {
        if (group.mode !== "connection") return null;
        const connection = connectionsRef.current.find((c) => c.id === group.connectionId);
        if (!connection) {
            notify("这个连接配置已被删除，无法新建同机会话", "error");
            return null;
        }
        if (!tabsRef.current.some((tab) => tab.id === group.id)) return null;
        const change = addSession(tabsRef.current, group.id, connection);
        commitTabs(change.tabs, change.activeId);
        return change.sessionId;
    }, [commitTabs, connectionsRef, notify, tabsRef]);

    const onClose = useCallback((id: string) => {
        const result = closeEntry(tabsRef.current, activeRef.current, id);
        if (result.tabs.length === tabsRef.current.length) return;
        commitTabs(result.tabs, result.activeId);
        onSessionsRemoved(result.removedSessionIds);
        for (const sessionId of result.removedSessionIds) void sshDisconnect(sessionId);
    }, [commitTabs, onSessionsRemoved, tabsRef]);

    const onReconnect = useCallback((session: TerminalSessionTab) => {
        const connection = connectionsRef.current.find((c) => c.id === session.connectionId);
        if (!connection) {
            notify("这个连接配置已被删除，无法重新连接", "error");
            return;
        }
        const result = replaceSession(tabsRef.current, session, connection);
        commitTabs(result.tabs);
        onSessionsRemoved([session.id]);
        void sshDisconnect(session.id);
    }, [commitTabs, connectionsRef, notify, onSessionsRemoved, tabsRef]);

    const onStatus = useCallback((sessionId: string, status: SessionStatus, message: string) => {
        const next = setSessionStatus(tabsRef.current, sessionId, status, message);
        if (next !== tabsRef.current) commitTabs(next);
    }, [commitTabs, tabsRef]);

    const onSelect = useCallback((id: string) => commitTabs(tabsRef.current, id), [commitTabs, tabsRef]);

    return {
        tabs,
        activeId,
        activeRef,
        commitTabs,
        onOpenHome,
        onOpenFolder,
        onConnect,
        onConnectMany,
        onAddSession,
        onClose,
        onReconnect,
        onStatus,
        onSelect,
    };
}

// The tabs, the terminal sessions and what follows from them: the focused session of each group,
// the host-key requests and synchronised input.
import { useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject } from "react";
import type { Connection } from "../bridge/command-client";
import type { Notify } from "../common/toasts";
import { toggleBroadcast } from "./root-rules";
import { useHostKeyQueue } from "./use-host-key-queue";
import { useWorkspaceTabs } from "./use-workspace-tabs";
import {
    HOME_TAB,
    connectedSessionIds,
    currentSessionOf,
    isSession,
    type GroupTab,
    type WorkspaceTab,
} from "./workspace-tabs";

export function useTerminalWorkspace(options: { connectionsRef: MutableRefObject<Connection[]>; notify: Notify }) {
    const { connectionsRef, notify } = options;
    const tabsRef = useRef<WorkspaceTab[]>([HOME_TAB]);
    const hostKeys = useHostKeyQueue(tabsRef, notify);
    const workspace = useWorkspaceTabs({ tabsRef, connectionsRef, notify, onSessionsRemoved: hostKeys.dropFor });
    const { tabs, activeId } = workspace;
    const [focusedByGroup, setFocusedByGroup] = useState<Record<string, string>>({});
    const [broadcastOn, setBroadcastOn] = useState(false);

    const sessions = useMemo(() => tabs.filter(isSession), [tabs]);
    const groups = tabs.filter((tab): tab is GroupTab => tab.kind === "group");
    const activeTab = tabs.find((tab) => tab.id === activeId) ?? null;
    const activeGroup = activeTab?.kind === "group" ? activeTab : null;
    const connectedIds = useMemo(() => connectedSessionIds(tabs), [tabs]);
    const broadcastInForce = broadcastOn && connectedIds.length >= 2;
    const liveConnectionIds = useMemo(
        () => new Set(sessions.filter((s) => s.status === "connecting" || s.status === "connected")
            .map((s) => s.connectionId)),
        [sessions],
    );
    const currentSession = activeGroup
        ? currentSessionOf(tabs, activeGroup.id, focusedByGroup[activeGroup.id])
        : null;

    // Synchronised input switches itself off when fewer than two sessions stay connected.
    useEffect(() => {
        if (broadcastOn && connectedIds.length < 2) {
            setBroadcastOn(false);
            notify("同步输入已关闭：已连接的 SSH 会话不足 2 个", "info");
        }
    }, [broadcastOn, connectedIds.length, notify]);

    const onFocusSession = useCallback((groupId: string, sessionId: string) => {
        setFocusedByGroup((current) => (current[groupId] === sessionId ? current : { ...current, [groupId]: sessionId }));
    }, []);
    const onToggleBroadcast = useCallback(() => {
        const decision = toggleBroadcast(broadcastInForce, connectedIds.length);
        setBroadcastOn(decision.on);
        notify(decision.message, decision.tone);
    }, [broadcastInForce, connectedIds.length, notify]);
    const onStopBroadcast = useCallback(() => {
        setBroadcastOn(false);
        notify("同步输入已关闭", "info");
    }, [notify]);
    const isTerminalSession = useCallback(
        (sessionId: string) => tabsRef.current.some((tab) => isSession(tab) && tab.id === sessionId),
        [],
    );

    return {
        ...workspace,
        tabsRef,
        hostKeys,
        sessions,
        groups,
        activeTab,
        groupActive: activeGroup !== null,
        activeFolderId: activeTab?.kind === "folder" ? activeTab.folderId : null,
        currentSession,
        connectedIds,
        liveConnectionIds,
        broadcastInForce,
        onFocusSession,
        onToggleBroadcast,
        onStopBroadcast,
        isTerminalSession,
    };
}

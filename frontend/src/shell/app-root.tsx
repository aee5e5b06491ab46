// The one owner of the front end's working state. Every view gets its data and handlers from
// here and calls back; views never change each other.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { Radio } from "lucide-react";
import {
    deleteConnection,
    deleteFolder,
    duplicateConnection,
    errorText,
    moveConnection,
    saveConnection,
    saveFolder,
    sshWrite,
    type Connection,
    type ConnectionInput,
    type Folder,
    type FolderInput,
} from "../bridge/command-client";
import { AiAssistantPanel, AiSettingsForm, useAiSettings } from "../assistant";
import { BackupDialog, BackupSettingsTab, useAutoBackup } from "../backup";
import { ConnectionEditor, ConnectionSidebar, FolderDialog, FolderView, SshCommandParser, type ConnectionDraft } from "../connections";
import { ServerStatusPanel } from "../status";
import { FilePanel, useDirectoryFollowing } from "../files";
import { STORE_KEYS, frontEndStore } from "../preferences/front-end-store";
import { SettingsModal, type SettingsTab } from "../settings";
import {
    HostKeyPrompt,
    PaneResizeHandle,
    SessionGroup,
    TerminalPaletteModal,
    readHighlightRules,
    readPalettePreference,
    resolveTerminalPalette,
    writeHighlightRules,
    writePalettePreference,
    type HighlightRule,
    type TerminalPalettePreference,
} from "../terminal";
import { BackgroundLayer } from "./background-layer";
import { DeleteConnectionConfirm, DeleteFolderConfirm } from "./delete-confirmations";
import { EmptyWorkspace } from "./empty-workspace";
import { HomePage } from "./home-page";
import { LayoutWidths, clampFilePanelWidth, clampSidebarWidth, terminalRowSpace } from "./layout-widths";
import { commandPreview, findQuickConnectMatch, quickConnectDraft } from "./quick-connect";
import { duplicateMessage, insertAfter, moveMessage, toggleBroadcast } from "./root-rules";
import { TabBar } from "./tab-bar";
import { ToastStack } from "./toast-stack";
import { useHostKeyQueue } from "./use-host-key-queue";
import { replaceOrAppend, useSavedLists } from "./use-saved-lists";
import { useAppearance } from "./use-appearance";
import { useToasts } from "./use-toasts";
import { useWorkspaceTabs } from "./use-workspace-tabs";
import {
    HOME_TAB,
    connectedSessionIds,
    currentSessionOf,
    isSession,
    renameGroupsOf,
    sessionsOf,
    type GroupTab,
    type WorkspaceTab,
} from "./workspace-tabs";

type EditorRequestBody = { mode: "create"; draft?: ConnectionDraft } | { mode: "edit"; connection: Connection };
type EditorRequest = EditorRequestBody & { key: number };
type FolderRequest = { key: number; mode: "create" } | { key: number; mode: "edit"; folder: Folder };

export function AppRoot() {
    const store = frontEndStore();
    const { toasts, notify, dismiss } = useToasts();
    const ai = useAiSettings(notify);

    const { connections, folders, loading, connectionsRef, foldersRef, setConnections, setFolders, loadLists } =
        useSavedLists(notify);
    // Every automatic-backup run starts here: at start-up, on a new day and after each change.
    const autoBackup = useAutoBackup({ notify, reloadLists: loadLists, loading });
    const { requestAutoBackup } = autoBackup;
    const [backupDialogOpen, setBackupDialogOpen] = useState(false);
    const tabsRef = useRef<WorkspaceTab[]>([HOME_TAB]);
    const hostKeys = useHostKeyQueue(tabsRef, notify);
    const {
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
    } = useWorkspaceTabs({ tabsRef, connectionsRef, notify, onSessionsRemoved: hostKeys.dropFor });

    const [editorRequest, setEditorRequest] = useState<EditorRequest | null>(null);
    const [folderRequest, setFolderRequest] = useState<FolderRequest | null>(null);
    const requestKey = useRef(0);
    const [connectionToDelete, setConnectionToDelete] = useState<Connection | null>(null);
    const [folderToDelete, setFolderToDelete] = useState<Folder | null>(null);
    const [draggingConnectionId, setDraggingConnectionId] = useState<string | null>(null);
    const [broadcastOn, setBroadcastOn] = useState(false);
    const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
    const [aiPanelOpen, setAiPanelOpen] = useState(false);
    const [statusPanelOpen, setStatusPanelOpen] = useState(false);
    const [filePanelOpen, setFilePanelOpen] = useState(() => store.readFilePanelOpen());
    const following = useDirectoryFollowing({
        initialFollow: store.readFilePanelFollow(),
        onFollowChange: (follow) => store.writeFilePanelFollow(follow),
        isTerminalSession: (sessionId) => tabsRef.current.some((tab) => isSession(tab) && tab.id === sessionId),
    });
    const [storedSidebarWidth, setStoredSidebarWidth] = useState(() => store.readWidth(STORE_KEYS.sidebarWidth));
    const [storedFilePanelWidth, setStoredFilePanelWidth] = useState(() =>
        store.readWidth(STORE_KEYS.filePanelWidth),
    );
    const [windowWidth, setWindowWidth] = useState(() => window.innerWidth);
    const [paletteOpen, setPaletteOpen] = useState(false);
    const [settingsTab, setSettingsTab] = useState<SettingsTab | null>(null);
    const [focusedByGroup, setFocusedByGroup] = useState<Record<string, string>>({});
    const appearance = useAppearance(notify);
    const { theme, setTheme, appIcon } = appearance;
    const [palettePreference, setPalettePreference] = useState<TerminalPalettePreference>(() =>
        readPalettePreference(store),
    );
    const [highlightRules, setHighlightRules] = useState<HighlightRule[]>(() => readHighlightRules(store));

    // --- Start ---

    useEffect(() => writePalettePreference(store, palettePreference), [store, palettePreference]);
    useEffect(() => writeHighlightRules(store, highlightRules), [store, highlightRules]);
    useEffect(() => store.writeFilePanelOpen(filePanelOpen), [store, filePanelOpen]);
    // Stored widths are written back once in their normal (rounded) form.
    const initialWidths = useRef({ sidebar: storedSidebarWidth, filePanel: storedFilePanelWidth });
    useEffect(() => {
        const { sidebar, filePanel } = initialWidths.current;
        if (sidebar !== null) store.writeWidth(STORE_KEYS.sidebarWidth, sidebar);
        if (filePanel !== null) store.writeWidth(STORE_KEYS.filePanelWidth, filePanel);
    }, [store]);

    useEffect(() => {
        const onResize = () => setWindowWidth(window.innerWidth);
        window.addEventListener("resize", onResize);
        return () => window.removeEventListener("resize", onResize);
    }, []);

    // --- Derived state ---

    const sessions = useMemo(() => tabs.filter(isSession), [tabs]);
    const activeTab = tabs.find((tab) => tab.id === activeId) ?? null;
    const activeGroup = activeTab?.kind === "group" ? activeTab : null;
    const groupActive = activeGroup !== null;
    const connectedIds = useMemo(() => connectedSessionIds(tabs), [tabs]);
    const broadcastInForce = broadcastOn && connectedIds.length >= 2;
    const liveConnectionIds = useMemo(
        () => new Set(sessions.filter((s) => s.status === "connecting" || s.status === "connected")
            .map((s) => s.connectionId)),
        [sessions],
    );
    const activeFolderId = activeTab?.kind === "folder" ? activeTab.folderId : null;
    const currentSession = activeGroup
        ? currentSessionOf(tabs, activeGroup.id, focusedByGroup[activeGroup.id])
        : null;
    const terminalPalette = resolveTerminalPalette(palettePreference, theme);
    const aiShown = aiPanelOpen && groupActive;
    const statusShown = statusPanelOpen && groupActive;
    const widths = LayoutWidths({
        windowWidth,
        sidebarCollapsed,
        storedSidebarWidth,
        storedFilePanelWidth,
        aiPanelShown: aiShown,
        statusPanelShown: statusShown,
    });
    const currentConnection = currentSession
        ? connections.find((c) => c.id === currentSession.connectionId) ?? null
        : null;
    const filePanelShown =
        filePanelOpen && groupActive && currentSession?.status === "connected" && currentConnection !== null;

    // Synchronised input switches itself off when fewer than two sessions stay connected.
    useEffect(() => {
        if (broadcastOn && connectedIds.length < 2) {
            setBroadcastOn(false);
            notify("同步输入已关闭：已连接的 SSH 会话不足 2 个", "info");
        }
    }, [broadcastOn, connectedIds.length, notify]);

    // The sidebar folds to its rail when the first session opens and unfolds after the last.
    const sessionCount = sessions.length;
    const previousCount = useRef(0);
    useEffect(() => {
        if (previousCount.current === 0 && sessionCount > 0) setSidebarCollapsed(true);
        else if (previousCount.current > 0 && sessionCount === 0) setSidebarCollapsed(false);
        previousCount.current = sessionCount;
    }, [sessionCount]);

    // --- Tabs and sessions ---

    const onFocusSession = useCallback((groupId: string, sessionId: string) => {
        setFocusedByGroup((current) => (current[groupId] === sessionId ? current : { ...current, [groupId]: sessionId }));
    }, []);

    // --- Synchronised input and panels ---

    const onToggleBroadcast = useCallback(() => {
        const decision = toggleBroadcast(broadcastInForce, connectedIds.length);
        setBroadcastOn(decision.on);
        notify(decision.message, decision.tone);
    }, [broadcastInForce, connectedIds.length, notify]);

    const onToggleAiPanel = useCallback(() => {
        setAiPanelOpen((open) => {
            if (!open) setStatusPanelOpen(false);
            return !open;
        });
    }, []);
    const onToggleServerStatus = useCallback(() => {
        setStatusPanelOpen((open) => {
            if (!open) setAiPanelOpen(false);
            return !open;
        });
    }, []);

    // --- Connections and folders ---

    const openEditor = useCallback((request: EditorRequestBody) => {
        requestKey.current += 1;
        setEditorRequest({ ...request, key: requestKey.current });
    }, []);
    const onNew = useCallback(() => openEditor({ mode: "create" }), [openEditor]);
    const onNewInFolder = useCallback(
        (folder: Folder) => openEditor({ mode: "create", draft: { folderId: folder.id } }),
        [openEditor],
    );
    const onEdit = useCallback(
        (connection: Connection) => openEditor({ mode: "edit", connection }),
        [openEditor],
    );
    const openFolderDialog = useCallback((folder: Folder | null) => {
        requestKey.current += 1;
        setFolderRequest(
            folder ? { key: requestKey.current, mode: "edit", folder } : { key: requestKey.current, mode: "create" },
        );
    }, []);

    const onSubmitConnection = useCallback(async (input: ConnectionInput, connectAfter: boolean) => {
        const saved = await saveConnection(input);
        setConnections((list) => replaceOrAppend(list, saved));
        const renamed = renameGroupsOf(tabsRef.current, saved);
        if (renamed !== tabsRef.current) commitTabs(renamed);
        setEditorRequest(null);
        if (connectAfter) {
            onConnect(saved);
            notify(`已保存「${saved.name}」，正在建立连接…`, "success");
        } else {
            notify(`连接「${saved.name}」已保存`, "success");
        }
        requestAutoBackup(input.id ? "connection-updated" : "connection-added");
    }, [commitTabs, notify, onConnect, setConnections]);

    const onDuplicateConnection = useCallback(async (connection: Connection) => {
        try {
            const copy = await duplicateConnection(connection.id);
            const source = connectionsRef.current.find((c) => c.id === connection.id) ?? connection;
            setConnections((list) => insertAfter(list, connection.id, copy));
            notify(duplicateMessage(copy, source), "success");
            requestAutoBackup("connection-duplicated");
        } catch (error) {
            notify(`复制连接失败：${errorText(error)}`, "error");
        }
    }, [notify, setConnections]);

    const confirmDeleteConnection = useCallback(async (connection: Connection) => {
        try {
            await deleteConnection(connection.id);
        } catch (error) {
            notify(`删除失败：${errorText(error)}`, "error");
            return;
        }
        setConnections((list) => list.filter((c) => c.id !== connection.id));
        setConnectionToDelete(null);
        notify(`已删除连接「${connection.name}」`, "success");
        requestAutoBackup("connection-deleted");
    }, [notify, setConnections]);

    const onSubmitFolder = useCallback(async (input: FolderInput) => {
        const saved = await saveFolder(input);
        setFolders((list) => replaceOrAppend(list, saved));
        setFolderRequest(null);
        notify(input.id ? `文件夹「${saved.name}」已更新` : `文件夹「${saved.name}」已创建`, "success");
        requestAutoBackup("folder-saved");
    }, [notify, setFolders]);

    const confirmDeleteFolder = useCallback(async (folder: Folder) => {
        try {
            await deleteFolder(folder.id);
        } catch (error) {
            notify(`删除文件夹失败：${errorText(error)}`, "error");
            return;
        }
        setFolders((list) => list.filter((f) => f.id !== folder.id));
        setConnections((list) =>
            list.map((c) => (c.folderId === folder.id ? { ...c, folderId: null } : c)),
        );
        for (const tab of tabsRef.current.filter((t) => t.kind === "folder" && t.folderId === folder.id)) {
            onClose(tab.id);
        }
        setFolderToDelete(null);
        notify(`已删除文件夹「${folder.name}」，其中的连接已移至未分组`, "success");
        requestAutoBackup("folder-deleted");
    }, [notify, onClose, setConnections, setFolders]);

    const onMoveConnection = useCallback(async (connectionId: string, folderId: string | null) => {
        setDraggingConnectionId(null);
        try {
            const moved = await moveConnection(connectionId, folderId);
            setConnections((list) => list.map((c) => (c.id === moved.id ? moved : c)));
            notify(moveMessage(moved, folderId, foldersRef.current), "success");
            requestAutoBackup("connection-moved");
        } catch (error) {
            notify(`移动连接失败：${errorText(error)}`, "error");
        }
    }, [notify, setConnections]);

    const onQuickConnect = useCallback((text: string): boolean => {
        const parsed = SshCommandParser(text);
        if (!parsed.ok) {
            notify(parsed.error, "error");
            return false;
        }
        const match = findQuickConnectMatch(connectionsRef.current, parsed.target);
        if (match) {
            onConnect(match);
            return true;
        }
        const active = tabsRef.current.find((tab) => tab.id === activeRef.current);
        openEditor({
            mode: "create",
            draft: quickConnectDraft(parsed.target, active?.kind === "folder" ? active.folderId : null),
        });
        return true;
    }, [notify, onConnect, openEditor]);

    // The AI panel's command: trailing white space removed, one carriage return added.
    const onRunCommand = useCallback(async (sessionId: string, command: string) => {
        await sshWrite(sessionId, `${command.replace(/\s+$/u, "")}\r`);
        notify(`已发送 AI 命令到终端：${commandPreview(command)}`, "success");
    }, [notify]);
    const aiSessionId = currentSession?.status === "connected" ? currentSession.id : null;

    // --- Backups ---

    const onOpenBackup = useCallback(() => {
        setSettingsTab(null);
        setBackupDialogOpen(true);
    }, []);
    const onBackupImported = useCallback(async () => {
        await loadLists();
        void requestAutoBackup("manual-backup-imported");
    }, [loadLists, requestAutoBackup]);
    const backupSettingsProps = {
        autoBackupSettings: autoBackup.autoBackupSettings,
        autoBackups: autoBackup.autoBackups,
        autoBackupBusy: autoBackup.autoBackupBusy,
        onUpdateAutoBackupSettings: autoBackup.updateAutoBackupSettings,
        onRunAutoBackup: () => void requestAutoBackup("manual"),
        onRestoreAutoBackup: autoBackup.restoreAutoBackup,
        onOpenBackup,
    };

    // --- Widths ---

    const sidebarHandle = {
        onChange: (value: number) => setStoredSidebarWidth(clampSidebarWidth(value, windowWidth)),
        onCommit: (value: number) => {
            const width = clampSidebarWidth(value, windowWidth);
            setStoredSidebarWidth(width);
            store.writeWidth(STORE_KEYS.sidebarWidth, width);
        },
        onReset: () => {
            setStoredSidebarWidth(null);
            store.removeWidth(STORE_KEYS.sidebarWidth);
        },
    };
    const rowSpace = terminalRowSpace(windowWidth, widths.sidebar, aiShown, statusShown);
    const filePanelHandle = {
        onChange: (value: number) => setStoredFilePanelWidth(clampFilePanelWidth(value, rowSpace)),
        onCommit: (value: number) => {
            const width = clampFilePanelWidth(value, rowSpace);
            setStoredFilePanelWidth(width);
            store.writeWidth(STORE_KEYS.filePanelWidth, width);
        },
        onReset: () => {
            setStoredFilePanelWidth(null);
            store.removeWidth(STORE_KEYS.filePanelWidth);
        },
    };

    // --- Render ---

    const groups = tabs.filter((tab): tab is GroupTab => tab.kind === "group");
    const activeFolder = activeFolderId ? folders.find((f) => f.id === activeFolderId) ?? null : null;
    const hostKeyRequest = hostKeys.queue[0] ?? null;

    return (
        <div
            className={appearance.background ? "app-shell has-app-background" : "app-shell"}
            style={{ ["--sidebar-width" as string]: `${widths.sidebar}px` }}
            data-testid="app-shell"
        >
            {appearance.background && (
                <BackgroundLayer image={appearance.background} options={appearance.backgroundOptions} />
            )}
            <ConnectionSidebar
                connections={connections}
                folders={folders}
                loading={loading}
                centerCollapsed={sidebarCollapsed}
                onToggleCenter={() => setSidebarCollapsed((value) => !value)}
                appIcon={appIcon}
                liveConnectionIds={liveConnectionIds}
                activeFolderId={activeFolderId}
                draggingConnectionId={draggingConnectionId}
                onOpenHome={onOpenHome}
                onNew={onNew}
                onNewFolder={() => openFolderDialog(null)}
                onEditFolder={(folder) => openFolderDialog(folder)}
                onDeleteFolder={setFolderToDelete}
                onOpenFolder={onOpenFolder}
                onNewInFolder={onNewInFolder}
                onEdit={onEdit}
                onDelete={setConnectionToDelete}
                onConnect={onConnect}
                onQuickConnect={onQuickConnect}
                onConnectionDragStart={setDraggingConnectionId}
                onConnectionDragEnd={() => setDraggingConnectionId(null)}
                onMoveConnection={(id, folderId) => void onMoveConnection(id, folderId)}
            />
            {!sidebarCollapsed && (
                <PaneResizeHandle
                    className="sidebar-resize-handle"
                    label="调整连接中心宽度"
                    value={widths.sidebar}
                    min={widths.sidebarMin}
                    max={widths.sidebarMax}
                    {...sidebarHandle}
                />
            )}
            <main className="workspace">
                <TabBar
                    tabs={tabs}
                    folders={folders}
                    activeId={activeId}
                    onSelect={onSelect}
                    onClose={onClose}
                    onNew={onNew}
                    onOpenHome={onOpenHome}
                    connectedCount={connectedIds.length}
                    broadcastEnabled={broadcastInForce}
                    onToggleBroadcast={onToggleBroadcast}
                    theme={theme}
                    terminalPalette={terminalPalette}
                    palettePreference={palettePreference}
                    onSelectTheme={setTheme}
                    onSelectPalettePreference={setPalettePreference}
                    onOpenPalette={() => setPaletteOpen(true)}
                    onOpenSettings={() => setSettingsTab("appearance")}
                    filePanelOpen={filePanelOpen}
                    terminalWorkspaceActive={groupActive}
                    onToggleFilePanel={() => setFilePanelOpen((open) => !open)}
                    aiPanelOpen={aiPanelOpen}
                    onToggleAiPanel={onToggleAiPanel}
                    serverStatusOpen={statusPanelOpen}
                    onToggleServerStatus={onToggleServerStatus}
                />
                <div className="workspace-body">
                    {activeTab?.kind === "home" && (
                        <HomePage
                            connections={connections}
                            loading={loading}
                            onNew={onNew}
                            onConnect={onConnect}
                            onClose={() => onClose(HOME_TAB.id)}
                            onFocusQuickConnect={() => {
                                // The field exists only in the expanded sidebar.
                                flushSync(() => setSidebarCollapsed(false));
                                document.getElementById("quick-connect-input")?.focus();
                            }}
                        />
                    )}
                    {activeTab?.kind === "folder" && activeFolder && (
                        <FolderView
                            key={activeTab.id}
                            folder={activeFolder}
                            connections={connections.filter((c) => c.folderId === activeFolder.id)}
                            liveConnectionIds={liveConnectionIds}
                            draggingConnectionId={draggingConnectionId}
                            onConnect={onConnect}
                            onConnectMany={onConnectMany}
                            onNotify={notify}
                            onNew={() => onNewInFolder(activeFolder)}
                            onEditConnection={onEdit}
                            onDeleteConnection={setConnectionToDelete}
                            onDuplicateConnection={(c) => void onDuplicateConnection(c)}
                            onEditFolder={(folder) => openFolderDialog(folder)}
                            onConnectionDragStart={setDraggingConnectionId}
                            onConnectionDragEnd={() => setDraggingConnectionId(null)}
                        />
                    )}
                    {activeTab === null && <EmptyWorkspace onOpenHome={onOpenHome} onNew={onNew} />}
                    <div
                        className="terminal-row"
                        hidden={!groupActive}
                        style={{ ["--file-panel-width" as string]: `${widths.filePanel}px` }}
                        data-file-panel={filePanelShown ? "shown" : "hidden"}
                    >
                        <div className="terminal-stack">
                            {groupActive && broadcastInForce && (
                                <div className="broadcast-bar" role="status" data-testid="broadcast-bar">
                                    <Radio size={15} />
                                    <strong>同步输入已开启</strong>
                                    <span>当前终端的输入会同时发送到 {connectedIds.length} 个已连接会话</span>
                                    <button
                                        type="button"
                                        className="button ghost small"
                                        onClick={() => {
                                            setBroadcastOn(false);
                                            notify("同步输入已关闭", "info");
                                        }}
                                    >
                                        关闭同步
                                    </button>
                                </div>
                            )}
                            {groups.map((group) => (
                                <SessionGroup
                                    key={group.id}
                                    group={group}
                                    sessions={sessionsOf(tabs, group.id)}
                                    active={group.id === activeId}
                                    palette={terminalPalette}
                                    terminalBackgroundAlpha={appearance.background ? 0.78 : 1}
                                    highlightRules={highlightRules}
                                    onStatus={onStatus}
                                    onCloseSession={onClose}
                                    onReconnect={onReconnect}
                                    onAddSession={onAddSession}
                                    onFocusSession={onFocusSession}
                                    onTerminalInput={following.onTerminalInput}
                                    onCwdReported={following.onCwdReported}
                                    broadcastEnabled={broadcastInForce}
                                    broadcastTargetIds={broadcastInForce ? connectedIds : []}
                                />
                            ))}
                        </div>
                        {filePanelShown && (
                            <PaneResizeHandle
                                className="file-panel-resize-handle"
                                label="调整远程文件浏览器宽度"
                                value={widths.filePanel}
                                min={widths.filePanelMin}
                                max={widths.filePanelMax}
                                {...filePanelHandle}
                            />
                        )}
                        {filePanelShown && currentSession && currentConnection && (
                            <FilePanel
                                key={`${currentSession.id}:${currentConnection.id}`}
                                connectionId={currentConnection.id}
                                connectionName={currentConnection.name}
                                requestedPath={following.requestedPathOf(currentSession.id)}
                                followTerminal={following.followTerminal}
                                realtimeFollow={following.isRealtime(currentSession.id)}
                                onToggleFollow={() => following.onToggleFollow(currentSession.id)}
                                onPathResolved={(path) => following.onPathResolved(currentSession.id, path)}
                                onClose={() => setFilePanelOpen(false)}
                                onNotify={notify}
                            />
                        )}
                        {aiShown && (
                            <AiAssistantPanel
                                activeSessionId={aiSessionId}
                                activeSessionLabel={aiSessionId ? currentConnection?.name ?? null : null}
                                aiSettings={ai.settings}
                                onOpenSettings={() => setSettingsTab("ai")}
                                onRunCommand={onRunCommand}
                                onClose={() => setAiPanelOpen(false)}
                                onNotify={notify}
                            />
                        )}
                        {statusShown && (
                            <ServerStatusPanel
                                connectionId={currentSession?.connectionId ?? null}
                                connectionName={currentConnection?.name ?? currentSession?.name ?? null}
                                connectionHost={currentConnection?.host ?? currentSession?.host ?? null}
                                connected={currentSession?.status === "connected"}
                                onClose={() => setStatusPanelOpen(false)}
                            />
                        )}
                    </div>
                </div>
            </main>

            {editorRequest && (
                <ConnectionEditor
                    key={editorRequest.key}
                    mode={editorRequest.mode}
                    connection={editorRequest.mode === "edit" ? editorRequest.connection : null}
                    draft={editorRequest.mode === "create" ? editorRequest.draft : null}
                    folders={folders}
                    onClose={() => setEditorRequest(null)}
                    onSubmit={onSubmitConnection}
                />
            )}
            {folderRequest && (
                <FolderDialog
                    key={folderRequest.key}
                    mode={folderRequest.mode}
                    folder={folderRequest.mode === "edit" ? folderRequest.folder : null}
                    onClose={() => setFolderRequest(null)}
                    onSubmit={onSubmitFolder}
                />
            )}
            {connectionToDelete && (
                <DeleteConnectionConfirm
                    key={`c:${connectionToDelete.id}`}
                    connection={connectionToDelete}
                    onCancel={() => setConnectionToDelete(null)}
                    onConfirm={() => confirmDeleteConnection(connectionToDelete)}
                />
            )}
            {folderToDelete && (
                <DeleteFolderConfirm
                    key={`f:${folderToDelete.id}`}
                    folder={folderToDelete}
                    onCancel={() => setFolderToDelete(null)}
                    onConfirm={() => confirmDeleteFolder(folderToDelete)}
                />
            )}
            {paletteOpen && (
                <TerminalPaletteModal
                    preference={palettePreference}
                    appTheme={theme}
                    highlightRules={highlightRules}
                    onChange={setPalettePreference}
                    onHighlightRulesChange={setHighlightRules}
                    onClose={() => setPaletteOpen(false)}
                />
            )}
            {settingsTab !== null && (
                <SettingsModal
                    initialTab={settingsTab}
                    theme={theme}
                    appIcon={appIcon}
                    onSelectAppIcon={appearance.setAppIcon}
                    palettePreference={palettePreference}
                    currentPalette={terminalPalette}
                    highlightEnabled={highlightRules.filter((rule) => rule.enabled).length}
                    highlightTotal={highlightRules.length}
                    onSelectTheme={setTheme}
                    onSelectPalette={setPalettePreference}
                    onOpenPalette={() => {
                        setSettingsTab(null);
                        setPaletteOpen(true);
                    }}
                    background={appearance.background}
                    backgroundOptions={appearance.backgroundOptions}
                    backgroundBusy={appearance.backgroundBusy}
                    onChooseBackground={appearance.onChooseBackground}
                    onClearBackground={appearance.onClearBackground}
                    onUpdateBackgroundOptions={appearance.onUpdateBackgroundOptions}
                    backupTab={<BackupSettingsTab {...backupSettingsProps} />}
                    aiTab={<AiSettingsForm settings={ai.settings} busy={ai.busy} onSave={ai.save} />}
                    onClose={() => setSettingsTab(null)}
                />
            )}
            {backupDialogOpen && (
                <BackupDialog
                    connections={connections}
                    folders={folders}
                    onClose={() => setBackupDialogOpen(false)}
                    onNotify={notify}
                    onImported={onBackupImported}
                />
            )}
            {hostKeyRequest && (
                <HostKeyPrompt
                    key={`${hostKeyRequest.sessionId}:${hostKeyRequest.fingerprint}:${hostKeyRequest.changed}`}
                    request={hostKeyRequest}
                    onRespond={hostKeys.respond}
                />
            )}
            <ToastStack toasts={toasts} onDismiss={dismiss} />
        </div>
    );
}

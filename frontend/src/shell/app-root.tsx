// The one owner of the front end's working state. Every view gets its data and handlers from
// here and calls back; views never change each other. The state lives in the hooks called below,
// one per concern, in the order they depend on each other.
import { useCallback, useState } from "react";
import { flushSync } from "react-dom";
import { Radio } from "lucide-react";
import { sshWrite } from "../bridge/command-client";
import { AiAssistantPanel, AiSettingsForm, useAiSettings } from "../assistant";
import { BackupDialog, BackupSettingsTab, useAutoBackup } from "../backup";
import { ConnectionEditor, ConnectionSidebar, FolderDialog, FolderView } from "../connections";
import { ServerStatusPanel } from "../status";
import { FilePanel } from "../files";
import { frontEndStore } from "../preferences/front-end-store";
import { SettingsModal, type SettingsTab } from "../settings";
import { HostKeyPrompt, PaneResizeHandle, SessionGroup, TerminalPaletteModal, useTerminalPreferences } from "../terminal";
import { BackgroundLayer } from "./background-layer";
import { DeleteConnectionConfirm, DeleteFolderConfirm } from "./delete-confirmations";
import { EmptyWorkspace } from "./empty-workspace";
import { HomePage } from "./home-page";
import { commandPreview } from "./quick-connect";
import { TabBar } from "./tab-bar";
import { ToastStack } from "./toast-stack";
import { useAppearance } from "./use-appearance";
import { useConnectionsData } from "./use-connections-data";
import { useLayout } from "./use-layout";
import { usePanels } from "./use-panels";
import { useSavedLists } from "./use-saved-lists";
import { useTerminalWorkspace } from "./use-terminal-workspace";
import { useToasts } from "./use-toasts";
import { HOME_TAB, sessionsOf } from "./workspace-tabs";

export function AppRoot() {
    const store = frontEndStore();
    const { toasts, notify, dismiss } = useToasts();
    const ai = useAiSettings(notify);
    const lists = useSavedLists(notify);
    const { connections, folders, loading, loadLists } = lists;
    // Every automatic-backup run starts here: at start-up, on a new day and after each change.
    const autoBackup = useAutoBackup({ notify, reloadLists: loadLists, loading });
    const { requestAutoBackup } = autoBackup;
    const workspace = useTerminalWorkspace({ connectionsRef: lists.connectionsRef, notify });
    const { tabs, activeId, activeTab, groupActive, currentSession, connectedIds, broadcastInForce } = workspace;
    const { onConnect, onClose, onOpenHome } = workspace;
    const data = useConnectionsData({
        lists,
        notify,
        requestAutoBackup,
        tabsRef: workspace.tabsRef,
        activeRef: workspace.activeRef,
        commitTabs: workspace.commitTabs,
        onConnect,
        onClose,
    });
    const { onNew, onEdit, openFolderDialog } = data;
    const panels = usePanels({ store, groupActive, isTerminalSession: workspace.isTerminalSession });
    const { following, aiShown, statusShown } = panels;
    const layout = useLayout({
        store,
        sessionCount: workspace.sessions.length,
        aiPanelShown: aiShown,
        statusPanelShown: statusShown,
    });
    const { widths, sidebarCollapsed } = layout;
    const appearance = useAppearance(notify);
    const { theme, setTheme, appIcon } = appearance;
    const terminal = useTerminalPreferences(store, theme);
    const { palettePreference, setPalettePreference, terminalPalette, highlightRules } = terminal;
    const [paletteOpen, setPaletteOpen] = useState(false);
    const [settingsTab, setSettingsTab] = useState<SettingsTab | null>(null);
    const [backupDialogOpen, setBackupDialogOpen] = useState(false);

    const currentConnection = currentSession
        ? connections.find((c) => c.id === currentSession.connectionId) ?? null
        : null;
    const filePanelShown =
        panels.filePanelOpen && groupActive && currentSession?.status === "connected" && currentConnection !== null;
    const activeFolderId = workspace.activeFolderId;
    const activeFolder = activeFolderId ? folders.find((f) => f.id === activeFolderId) ?? null : null;
    const { connectionToDelete, folderToDelete } = data;
    const hostKeyRequest = workspace.hostKeys.queue[0] ?? null;

    // The AI panel's command: trailing white space removed, one carriage return added.
    const onRunCommand = useCallback(async (sessionId: string, command: string) => {
        await sshWrite(sessionId, `${command.replace(/\s+$/u, "")}\r`);
        notify(`已发送 AI 命令到终端：${commandPreview(command)}`, "success");
    }, [notify]);
    const aiSessionId = currentSession?.status === "connected" ? currentSession.id : null;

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
                onToggleCenter={layout.onToggleSidebar}
                appIcon={appIcon}
                liveConnectionIds={workspace.liveConnectionIds}
                activeFolderId={activeFolderId}
                draggingConnectionId={data.draggingConnectionId}
                onOpenHome={onOpenHome}
                onNew={onNew}
                onNewFolder={() => openFolderDialog(null)}
                onEditFolder={(folder) => openFolderDialog(folder)}
                onDeleteFolder={data.setFolderToDelete}
                onOpenFolder={workspace.onOpenFolder}
                onNewInFolder={data.onNewInFolder}
                onEdit={onEdit}
                onDelete={data.setConnectionToDelete}
                onConnect={onConnect}
                onQuickConnect={data.onQuickConnect}
                onConnectionDragStart={data.setDraggingConnectionId}
                onConnectionDragEnd={() => data.setDraggingConnectionId(null)}
                onMoveConnection={(id, folderId) => void data.onMoveConnection(id, folderId)}
            />
            {!sidebarCollapsed && (
                <PaneResizeHandle
                    className="sidebar-resize-handle"
                    label="调整连接中心宽度"
                    value={widths.sidebar}
                    min={widths.sidebarMin}
                    max={widths.sidebarMax}
                    {...layout.sidebarHandle}
                />
            )}
            <main className="workspace">
                <TabBar
                    tabs={tabs}
                    folders={folders}
                    activeId={activeId}
                    onSelect={workspace.onSelect}
                    onClose={onClose}
                    onNew={onNew}
                    onOpenHome={onOpenHome}
                    connectedCount={connectedIds.length}
                    broadcastEnabled={broadcastInForce}
                    onToggleBroadcast={workspace.onToggleBroadcast}
                    theme={theme}
                    terminalPalette={terminalPalette}
                    palettePreference={palettePreference}
                    onSelectTheme={setTheme}
                    onSelectPalettePreference={setPalettePreference}
                    onOpenPalette={() => setPaletteOpen(true)}
                    onOpenSettings={() => setSettingsTab("appearance")}
                    filePanelOpen={panels.filePanelOpen}
                    terminalWorkspaceActive={groupActive}
                    onToggleFilePanel={panels.onToggleFilePanel}
                    aiPanelOpen={panels.aiPanelOpen}
                    onToggleAiPanel={panels.onToggleAiPanel}
                    serverStatusOpen={panels.statusPanelOpen}
                    onToggleServerStatus={panels.onToggleServerStatus}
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
                                flushSync(() => layout.setSidebarCollapsed(false));
                                document.getElementById("quick-connect-input")?.focus();
                            }}
                        />
                    )}
                    {activeTab?.kind === "folder" && activeFolder && (
                        <FolderView
                            key={activeTab.id}
                            folder={activeFolder}
                            connections={connections.filter((c) => c.folderId === activeFolder.id)}
                            liveConnectionIds={workspace.liveConnectionIds}
                            draggingConnectionId={data.draggingConnectionId}
                            onConnect={onConnect}
                            onConnectMany={workspace.onConnectMany}
                            onNotify={notify}
                            onNew={() => data.onNewInFolder(activeFolder)}
                            onEditConnection={onEdit}
                            onDeleteConnection={data.setConnectionToDelete}
                            onDuplicateConnection={(c) => void data.onDuplicateConnection(c)}
                            onEditFolder={(folder) => openFolderDialog(folder)}
                            onConnectionDragStart={data.setDraggingConnectionId}
                            onConnectionDragEnd={() => data.setDraggingConnectionId(null)}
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
                                        onClick={workspace.onStopBroadcast}
                                    >
                                        关闭同步
                                    </button>
                                </div>
                            )}
                            {workspace.groups.map((group) => (
                                <SessionGroup
                                    key={group.id}
                                    group={group}
                                    sessions={sessionsOf(tabs, group.id)}
                                    active={group.id === activeId}
                                    palette={terminalPalette}
                                    terminalBackgroundAlpha={appearance.background ? 0.78 : 1}
                                    highlightRules={highlightRules}
                                    onStatus={workspace.onStatus}
                                    onCloseSession={onClose}
                                    onReconnect={workspace.onReconnect}
                                    onAddSession={workspace.onAddSession}
                                    onFocusSession={workspace.onFocusSession}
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
                                {...layout.filePanelHandle}
                            />
                        )}
                        {filePanelShown && currentSession && currentConnection && (
                            <FilePanel
                                key={`${currentSession.id}:${currentConnection.id}`}
                                connectionId={currentConnection.id}
                                connectionName={currentConnection.name}
                                request={following.panelRequestOf(currentSession.id)}
                                followTerminal={following.followTerminal}
                                realtimeFollow={following.isRealtime(currentSession.id)}
                                onToggleFollow={() => following.onToggleFollow(currentSession.id)}
                                onPathResolved={(path) => following.onPathResolved(currentSession.id, path)}
                                onClose={panels.onCloseFilePanel}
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
                                onClose={panels.onCloseAiPanel}
                                onNotify={notify}
                            />
                        )}
                        {statusShown && (
                            <ServerStatusPanel
                                connectionId={currentSession?.connectionId ?? null}
                                connectionName={currentConnection?.name ?? currentSession?.name ?? null}
                                connectionHost={currentConnection?.host ?? currentSession?.host ?? null}
                                connected={currentSession?.status === "connected"}
                                onClose={panels.onCloseServerStatus}
                            />
                        )}
                    </div>
                </div>
            </main>

            {data.editorRequest && (
                <ConnectionEditor
                    key={data.editorRequest.key}
                    mode={data.editorRequest.mode}
                    connection={data.editorRequest.mode === "edit" ? data.editorRequest.connection : null}
                    draft={data.editorRequest.mode === "create" ? data.editorRequest.draft : null}
                    folders={folders}
                    onClose={data.closeEditor}
                    onSubmit={data.onSubmitConnection}
                />
            )}
            {data.folderRequest && (
                <FolderDialog
                    key={data.folderRequest.key}
                    mode={data.folderRequest.mode}
                    folder={data.folderRequest.mode === "edit" ? data.folderRequest.folder : null}
                    onClose={data.closeFolderDialog}
                    onSubmit={data.onSubmitFolder}
                />
            )}
            {connectionToDelete && (
                <DeleteConnectionConfirm
                    key={`c:${connectionToDelete.id}`}
                    connection={connectionToDelete}
                    onCancel={() => data.setConnectionToDelete(null)}
                    onConfirm={() => data.confirmDeleteConnection(connectionToDelete)}
                />
            )}
            {folderToDelete && (
                <DeleteFolderConfirm
                    key={`f:${folderToDelete.id}`}
                    folder={folderToDelete}
                    onCancel={() => data.setFolderToDelete(null)}
                    onConfirm={() => data.confirmDeleteFolder(folderToDelete)}
                />
            )}
            {paletteOpen && (
                <TerminalPaletteModal
                    preference={palettePreference}
                    appTheme={theme}
                    highlightRules={highlightRules}
                    onChange={setPalettePreference}
                    onHighlightRulesChange={terminal.setHighlightRules}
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
                    onRespond={workspace.hostKeys.respond}
                />
            )}
            <ToastStack toasts={toasts} onDismiss={dismiss} />
        </div>
    );
}

// What the user does to saved connections and folders: the editor and folder dialogs, the delete
// confirmations, dragging a connection into a folder, and quick connect. Each change that sticks
// asks for an automatic backup.
import { useCallback, useRef, useState, type MutableRefObject } from "react";
import {
    deleteConnection,
    deleteFolder,
    duplicateConnection,
    errorText,
    moveConnection,
    saveConnection,
    saveFolder,
    type Connection,
    type ConnectionInput,
    type Folder,
    type FolderInput,
} from "../bridge/command-client";
import type { Notify } from "../common/toasts";
import { SshCommandParser, type ConnectionDraft } from "../connections";
import { findQuickConnectMatch, quickConnectDraft } from "./quick-connect";
import { duplicateMessage, insertAfter, moveMessage } from "./root-rules";
import { replaceOrAppend, type SavedLists } from "./use-saved-lists";
import { renameGroupsOf, type WorkspaceTab } from "./workspace-tabs";

type EditorRequestBody = { mode: "create"; draft?: ConnectionDraft } | { mode: "edit"; connection: Connection };
export type EditorRequest = EditorRequestBody & { key: number };
export type FolderRequest = { key: number; mode: "create" } | { key: number; mode: "edit"; folder: Folder };

export function useConnectionsData(options: {
    lists: SavedLists;
    notify: Notify;
    requestAutoBackup: (reason: string) => unknown;
    tabsRef: MutableRefObject<WorkspaceTab[]>;
    activeRef: MutableRefObject<string | null>;
    commitTabs: (next: WorkspaceTab[]) => void;
    onConnect: (connection: Connection) => void;
    onClose: (tabId: string) => void;
}) {
    const { lists, notify, requestAutoBackup, tabsRef, activeRef, commitTabs, onConnect, onClose } = options;
    const { connectionsRef, foldersRef, setConnections, setFolders } = lists;
    const [editorRequest, setEditorRequest] = useState<EditorRequest | null>(null);
    const [folderRequest, setFolderRequest] = useState<FolderRequest | null>(null);
    const requestKey = useRef(0);
    const [connectionToDelete, setConnectionToDelete] = useState<Connection | null>(null);
    const [folderToDelete, setFolderToDelete] = useState<Folder | null>(null);
    const [draggingConnectionId, setDraggingConnectionId] = useState<string | null>(null);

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
        void requestAutoBackup(input.id ? "connection-updated" : "connection-added");
    }, [commitTabs, notify, onConnect, requestAutoBackup, setConnections, tabsRef]);

    const onDuplicateConnection = useCallback(async (connection: Connection) => {
        try {
            const copy = await duplicateConnection(connection.id);
            const source = connectionsRef.current.find((c) => c.id === connection.id) ?? connection;
            setConnections((list) => insertAfter(list, connection.id, copy));
            notify(duplicateMessage(copy, source), "success");
            void requestAutoBackup("connection-duplicated");
        } catch (error) {
            notify(`复制连接失败：${errorText(error)}`, "error");
        }
    }, [connectionsRef, notify, requestAutoBackup, setConnections]);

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
        void requestAutoBackup("connection-deleted");
    }, [notify, requestAutoBackup, setConnections]);

    const onSubmitFolder = useCallback(async (input: FolderInput) => {
        const saved = await saveFolder(input);
        setFolders((list) => replaceOrAppend(list, saved));
        setFolderRequest(null);
        notify(input.id ? `文件夹「${saved.name}」已更新` : `文件夹「${saved.name}」已创建`, "success");
        void requestAutoBackup("folder-saved");
    }, [notify, requestAutoBackup, setFolders]);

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
        void requestAutoBackup("folder-deleted");
    }, [notify, onClose, requestAutoBackup, setConnections, setFolders, tabsRef]);

    const onMoveConnection = useCallback(async (connectionId: string, folderId: string | null) => {
        setDraggingConnectionId(null);
        try {
            const moved = await moveConnection(connectionId, folderId);
            setConnections((list) => list.map((c) => (c.id === moved.id ? moved : c)));
            notify(moveMessage(moved, folderId, foldersRef.current), "success");
            void requestAutoBackup("connection-moved");
        } catch (error) {
            notify(`移动连接失败：${errorText(error)}`, "error");
        }
    }, [foldersRef, notify, requestAutoBackup, setConnections]);

    const closeEditor = useCallback(() => setEditorRequest(null), []);
    const closeFolderDialog = useCallback(() => setFolderRequest(null), []);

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
    }, [activeRef, connectionsRef, notify, onConnect, openEditor, tabsRef]);

    return {
        editorRequest,
        folderRequest,
        connectionToDelete,
        folderToDelete,
        draggingConnectionId,
        setConnectionToDelete,
        setFolderToDelete,
        setDraggingConnectionId,
        closeEditor,
        closeFolderDialog,
        onNew,
        onNewInFolder,
        onEdit,
        openFolderDialog,
        onSubmitConnection,
        onDuplicateConnection,
        confirmDeleteConnection,
        onSubmitFolder,
        confirmDeleteFolder,
        onMoveConnection,
        onQuickConnect,
    };
}

// The saved connections and folders as last loaded from the back end, mirrored in refs so that
// handlers running in the same turn see each other's changes.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from "react";
import { errorText, listConnections, listFolders, type Connection, type Folder } from "../bridge/command-client";
import type { Notify } from "../common/toasts";

export interface SavedLists {
    connections: Connection[];
    folders: Folder[];
    loading: boolean;
    connectionsRef: MutableRefObject<Connection[]>;
    foldersRef: MutableRefObject<Folder[]>;
    setConnections: (update: (list: Connection[]) => Connection[]) => void;
    setFolders: (update: (list: Folder[]) => Folder[]) => void;
    loadLists: () => Promise<void>;
}

export function replaceOrAppend<T extends { id: string }>(list: readonly T[], item: T): T[] {
    const index = list.findIndex((entry) => entry.id === item.id);
    if (index < 0) return [...list, item];
    const next = [...list];
    next[index] = item;
    return next;
}

export function useSavedLists(notify: Notify): SavedLists {
    const [connections, setConnectionsState] = useState<Connection[]>([]);
    const [folders, setFoldersState] = useState<Folder[]>([]);
    const [loading, setLoading] = useState(true);
    const connectionsRef = useRef<Connection[]>([]);
    const foldersRef = useRef<Folder[]>([]);

    const setConnections = useCallback((update: (list: Connection[]) => Connection[]) => {
        connectionsRef.current = update(connectionsRef.current);
        setConnectionsState(connectionsRef.current);
    }, []);
    const setFolders = useCallback((update: (list: Folder[]) => Folder[]) => {
        foldersRef.current = update(foldersRef.current);
        setFoldersState(foldersRef.current);
    }, []);

    const loadLists = useCallback(async () => {
        try {
            const [nextConnections, nextFolders] = await Promise.all([listConnections(), listFolders()]);
            setConnections(() => nextConnections);
            setFolders(() => nextFolders);
        } catch (error) {
            notify(`加载本地数据失败：${errorText(error)}`, "error");
        } finally {
            setLoading(false);
        }
    }, [notify, setConnections, setFolders]);

    useEffect(() => {
        void loadLists();
    }, [loadLists]);

    return { connections, folders, loading, connectionsRef, foldersRef, setConnections, setFolders, loadLists };
}

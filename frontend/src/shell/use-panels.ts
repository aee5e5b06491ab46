// The side panels of a terminal workspace: the file panel (its open state and directory
// following kept in the store), and the AI and server-status panels, of which one is open at most.
import { useCallback, useEffect, useState } from "react";
import { useDirectoryFollowing } from "../files";
import type { FrontEndStore } from "../preferences/front-end-store";

export function usePanels(options: {
    store: FrontEndStore;
    groupActive: boolean;
    isTerminalSession: (sessionId: string) => boolean;
}) {
    const { store, groupActive, isTerminalSession } = options;
    const [filePanelOpen, setFilePanelOpen] = useState(() => store.readFilePanelOpen());
    const [aiPanelOpen, setAiPanelOpen] = useState(false);
    const [statusPanelOpen, setStatusPanelOpen] = useState(false);
    const following = useDirectoryFollowing({
        initialFollow: store.readFilePanelFollow(),
        onFollowChange: (follow) => store.writeFilePanelFollow(follow),
        isTerminalSession,
    });
    useEffect(() => store.writeFilePanelOpen(filePanelOpen), [store, filePanelOpen]);

    const onToggleFilePanel = useCallback(() => setFilePanelOpen((open) => !open), []);
    const onCloseFilePanel = useCallback(() => setFilePanelOpen(false), []);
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
    const onCloseAiPanel = useCallback(() => setAiPanelOpen(false), []);
    const onCloseServerStatus = useCallback(() => setStatusPanelOpen(false), []);

    return {
        filePanelOpen,
        aiPanelOpen,
        statusPanelOpen,
        aiShown: aiPanelOpen && groupActive,
        statusShown: statusPanelOpen && groupActive,
        following,
        onToggleFilePanel,
        onCloseFilePanel,
        onToggleAiPanel,
        onToggleServerStatus,
        onCloseAiPanel,
        onCloseServerStatus,
    };
}

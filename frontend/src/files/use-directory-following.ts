// AppRoot's side of directory following: the follow state of every session, the follow
// preference, and the handlers the terminals and the file panel call.
import { useCallback, useRef, useState } from "react";
import {
    emptyFollowState,
    followSwitchedOn,
    panelListed,
    panelRequestOf,
    recordOsc7Report,
    trackTypedInput,
    type DirectoryFollowState,
} from "./directory-following";
import type { PanelRequest } from "./panel-folder";

export interface DirectoryFollowing {
    followTerminal: boolean;
    panelRequestOf: (sessionId: string) => PanelRequest;
    isRealtime: (sessionId: string) => boolean;
    onTerminalInput: (sessionId: string, data: string) => void;
    onCwdReported: (sessionId: string, path: string) => void;
    onPathResolved: (sessionId: string, path: string) => void;
    onToggleFollow: (shownSessionId: string | null) => void;
}

export function useDirectoryFollowing(options: {
    initialFollow: boolean;
    onFollowChange: (follow: boolean) => void;
    isTerminalSession: (sessionId: string) => boolean;
}): DirectoryFollowing {
    const state = useRef<DirectoryFollowState>(emptyFollowState());
    const [followTerminal, setFollowTerminal] = useState(options.initialFollow);
    const followRef = useRef(followTerminal);
    followRef.current = followTerminal;
    const optionsRef = useRef(options);
    optionsRef.current = options;
    // The maps change with every key; only a change the panel shows renders again.
    const [, setVersion] = useState(0);

    const mutate = useCallback((sessionId: string, change: (s: DirectoryFollowState) => void) => {
        const s = state.current;
        const before = [s.panelMoves.get(sessionId), s.realtimeSessions.has(sessionId)];
        change(s);
        const after = [s.panelMoves.get(sessionId), s.realtimeSessions.has(sessionId)];
        if (before.some((value, i) => value !== after[i])) setVersion((v) => v + 1);
    }, []);

    const onTerminalInput = useCallback(
        (sessionId: string, data: string) => {
            if (!optionsRef.current.isTerminalSession(sessionId)) return;
            mutate(sessionId, (s) => trackTypedInput(s, sessionId, data, followRef.current));
        },
        [mutate],
    );
    const onCwdReported = useCallback(
        (sessionId: string, path: string) => mutate(sessionId, (s) => recordOsc7Report(s, sessionId, path, followRef.current)),
        [mutate],
    );
    const onPathResolved = useCallback((sessionId: string, path: string) => {
        // The panel's own navigation: remembered for when it is recreated, no render needed.
        panelListed(state.current, sessionId, path);
    }, []);
    const onToggleFollow = useCallback(
        (shownSessionId: string | null) => {
            const next = !followRef.current;
            followRef.current = next;
            setFollowTerminal(next);
            optionsRef.current.onFollowChange(next);
            if (next && shownSessionId !== null) mutate(shownSessionId, (s) => followSwitchedOn(s, shownSessionId));
        },
        [mutate],
    );

    return {
        followTerminal,
        panelRequestOf: (sessionId) => panelRequestOf(state.current, sessionId),
        isRealtime: (sessionId) => state.current.realtimeSessions.has(sessionId),
        onTerminalInput,
        onCwdReported,
        onPathResolved,
        onToggleFollow,
    };
}


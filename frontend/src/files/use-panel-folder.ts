// The file panel's side of its folder: runs the listings the folder state machine asks for and
// tells the host the path of every listing shown.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, sftpList } from "../bridge/command-client";
import {
    initialPanelFolder,
    stepPanelFolder,
    type PanelFolder,
    type PanelFolderEvent,
    type PanelRequest,
} from "./panel-folder";

export interface PanelFolderView extends PanelFolder {
    /** The folder shown, or null before the first listing. */
    currentPath: string | null;
    open: (path: string) => void;
    refresh: () => void;
}

export function usePanelFolder(options: {
    connectionId: string;
    request: PanelRequest;
    onShown: (path: string) => void;
}): PanelFolderView {
    const { request } = options;
    const [state, setState] = useState(() => initialPanelFolder(request));
    const stateRef = useRef(state);
    const optionsRef = useRef(options);
    optionsRef.current = options;

    const dispatch = useCallback((event: PanelFolderEvent) => {
        const step = stepPanelFolder(stateRef.current, event);
        stateRef.current = step.state;
        setState(step.state);
        if (step.shown !== null) optionsRef.current.onShown(step.shown);
        const wanted = step.load;
        if (!wanted) return;
        sftpList(optionsRef.current.connectionId, wanted.path).then(
            (listing) => dispatch({ kind: "listed", ticket: wanted.ticket, listing }),
            (failure) => dispatch({ kind: "failed", ticket: wanted.ticket, error: errorText(failure) }),
        );
    }, []);

    // A new request of the host moves the panel; the panel's own echo has no new serial.
    useEffect(() => {
        dispatch({ kind: "host", request: { path: request.path, serial: request.serial } });
    }, [dispatch, request.path, request.serial]);
    useEffect(() => () => dispatch({ kind: "removed" }), [dispatch]);

    const open = useCallback((path: string) => dispatch({ kind: "open", path }), [dispatch]);
    const refresh = useCallback(() => dispatch({ kind: "refresh" }), [dispatch]);
    return { ...state, currentPath: state.listing?.path ?? null, open, refresh };
}

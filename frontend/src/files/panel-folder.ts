// The folder the file panel shows, as one state machine: the host's requests, the panel's own
// moves, refreshes and the listings' answers. Only the latest request may show: each one takes a
// ticket, and an answer whose ticket has been superseded is dropped whatever order the answers
// arrive in. The host's requests carry a serial of their own, so the echo of the panel's own
// listings (reported to the host, which remembers it) is never taken for a new request; a
// request for the folder the panel shows or is on its way to lists nothing again.
import type { SftpListing } from "../bridge/command-client";

/** Where the host wants the panel: a folder (null = the server's start folder) and its serial. */
export interface PanelRequest {
    path: string | null;
    serial: number;
}

export interface PanelFolder {
    /** The last listing received; it stays shown while a later request runs or fails. */
    listing: SftpListing | null;
    loading: boolean;
    /** The text of the last failed listing. */
    error: string | null;
    /** The folder a refresh lists: the last listing's path, at first the host's request. */
    refreshPath: string | null;
    ticket: number;
    /** The serial of the host's request the panel last acted on. */
    hostSerial: number | null;
    /** The folder of the running request (null: the start folder); undefined when none runs. */
    pending: string | null | undefined;
}

export type PanelFolderEvent =
    | { kind: "host"; request: PanelRequest }
    | { kind: "open"; path: string }
    | { kind: "refresh" }
    | { kind: "listed"; ticket: number; listing: SftpListing }
    | { kind: "failed"; ticket: number; error: string }
    | { kind: "removed" };

export interface PanelFolderStep {
    state: PanelFolder;
    /** A listing to ask for, under its ticket. */
    load: { ticket: number; path: string | null } | null;
    /** A listing that is now shown: the host is told its path. */
    shown: string | null;
}

export function initialPanelFolder(request: PanelRequest): PanelFolder {
    return {
        listing: null,
        loading: false,
        error: null,
        refreshPath: request.path,
        ticket: 0,
        hostSerial: null,
        pending: undefined,
    };
}

function load(state: PanelFolder, path: string | null): PanelFolderStep {
    const ticket = state.ticket + 1;
    return {
        state: { ...state, ticket, loading: true, error: null, pending: path },
        load: { ticket, path },
        shown: null,
    };
}

/** Where the panel is, or is going: the running request's folder, else the one shown. */
function heading(state: PanelFolder): string | null | undefined {
    return state.loading ? state.pending : state.listing?.path;
}

function unchanged(state: PanelFolder): PanelFolderStep {
    return { state, load: null, shown: null };
}

export function stepPanelFolder(state: PanelFolder, event: PanelFolderEvent): PanelFolderStep {
    switch (event.kind) {
        case "host": {
            if (event.request.serial === state.hostSerial) return unchanged(state);
            const next = { ...state, hostSerial: event.request.serial };
            const { path } = event.request;
            if (path !== null && path === heading(state)) return unchanged(next);
            return load(next, path);
        }
        case "open":
            return load(state, event.path);
        case "refresh":
            return load(state, state.refreshPath);
        case "listed":
            if (event.ticket !== state.ticket) return unchanged(state);
            return {
                state: {
                    ...state,
                    listing: event.listing,
                    refreshPath: event.listing.path,
                    loading: false,
                    error: null,
                    pending: undefined,
                },
                load: null,
                shown: event.listing.path,
            };
        case "failed":
            if (event.ticket !== state.ticket) return unchanged(state);
            return unchanged({ ...state, loading: false, error: event.error, pending: undefined });
        case "removed":
            // Late answers after the panel has gone are dropped; a panel shown again asks anew.
            return unchanged({
                ...state,
                ticket: state.ticket + 1,
                loading: false,
                hostSerial: null,
                pending: undefined,
            });
    }
}

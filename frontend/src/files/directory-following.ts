// Following the terminal's working directory: from the shell's OSC 7 reports (real-time) or
// from the cd commands the user types (compatible). Pure state transitions; AppRoot owns the
// state and hands the result to the file panel.
import { isWhiteSpaceChar, trimText } from "../common/text-rules";
import type { PanelRequest } from "./panel-folder";

export type CdTarget =
    | { kind: "home" }
    | { kind: "home-relative"; value: string }
    | { kind: "absolute"; value: string }
    | { kind: "relative"; value: string };

export interface DirectoryFollowState {
    requestedPanelPath: Map<string, string | null>;
    terminalCwd: Map<string, string>;
    typedLine: Map<string, string>;
    realtimeSessions: Set<string>;
    /** Counts the moves the following logic asked of each session's panel. */
    panelMoves: Map<string, number>;
}

export function emptyFollowState(): DirectoryFollowState {
    return {
        requestedPanelPath: new Map(),
        terminalCwd: new Map(),
        typedLine: new Map(),
        realtimeSessions: new Set(),
        panelMoves: new Map(),
    };
}

/**
 * The panel of the session should show `path` (null: the start folder). Every such request
 * counts, the same folder again too: only the panel knows whether it is there already or on
 * its way elsewhere.
 */
export function movePanel(state: DirectoryFollowState, sessionId: string, path: string | null): void {
    state.requestedPanelPath.set(sessionId, path);
    state.panelMoves.set(sessionId, (state.panelMoves.get(sessionId) ?? 0) + 1);
}

/** The panel listed `path` on its own: remembered as where it starts again; it asks nothing. */
export function panelListed(state: DirectoryFollowState, sessionId: string, path: string): void {
    state.requestedPanelPath.set(sessionId, path);
}

export function panelRequestOf(state: DirectoryFollowState, sessionId: string): PanelRequest {
    return {
        path: state.requestedPanelPath.get(sessionId) ?? null,
        serial: state.panelMoves.get(sessionId) ?? 0,
    };
}

/** The folder a typed line changes to, or null when it is not a cd the panel can follow. */
export function CdCommandParser(line: string): CdTarget | null {
    const trimmed = trimText(line);
    if (!trimmed.startsWith("cd")) return null;
    if (trimmed.length > 2 && !isWhiteSpaceChar(trimmed[2])) return null;
    let rest = trimText(trimmed.slice(2));
    if (rest === "") return { kind: "home" };
    if (rest.startsWith("--")) rest = trimText(rest.slice(2));
    const cut = rest.search(/&&|;/);
    if (cut >= 0) rest = rest.slice(0, cut);
    rest = trimText(rest);
    if (rest === "" || rest === "-") return null;
    const quoted =
        rest.length >= 2 &&
        ((rest.startsWith('"') && rest.endsWith('"')) ||
            (rest.startsWith("'") && rest.endsWith("'")));
    if (quoted) rest = rest.slice(1, -1);
    if (rest === "") return null;
    if (rest === "~") return { kind: "home" };
    if (rest.startsWith("~/")) return { kind: "home-relative", value: rest.slice(2) };
    if (rest.startsWith("/")) return { kind: "absolute", value: rest };
    return { kind: "relative", value: rest };
}

export function normalizeRemotePath(path: string): string {
    const parts: string[] = [];
    for (const part of path.split("/")) {
        if (part === "" || part === ".") continue;
        if (part === "..") parts.pop();
        else parts.push(part);
    }
    return "/" + parts.join("/");
}

export function resolveCdTarget(base: string | null | undefined, text: string): string | null {
    if (text.startsWith("/")) return normalizeRemotePath(text);
    if (base === null || base === undefined) return null;
    return normalizeRemotePath(base + "/" + text);
}

/** The terminal is now in `folder`: the panel moves there when following is on. */
export function recordTerminalCwd(
    state: DirectoryFollowState,
    sessionId: string,
    folder: string,
    follow: boolean,
): void {
    state.terminalCwd.set(sessionId, folder);
    if (follow) movePanel(state, sessionId, folder);
}

export function recordOsc7Report(
    state: DirectoryFollowState,
    sessionId: string,
    path: string,
    follow: boolean,
): void {
    recordTerminalCwd(state, sessionId, path, follow);
    state.realtimeSessions.add(sessionId);
}

/** Rebuilds the typed line from one input piece and follows every cd it completed. */
export function trackTypedInput(
    state: DirectoryFollowState,
    sessionId: string,
    data: string,
    follow: boolean,
): void {
    let line = state.typedLine.get(sessionId) ?? "";
    const kept: string[] = [];
    for (const ch of data) {
        const code = ch.codePointAt(0)!;
        if (ch === "\r" || ch === "\n") {
            if (trimText(line) !== "") kept.push(line);
            line = "";
        } else if (code === 0x7f || code === 0x08) {
            line = Array.from(line).slice(0, -1).join("");
        } else if (code === 0x15 || code === 0x03) {
            line = "";
        } else if (code >= 0x20) {
            line += ch;
        }
    }
    state.typedLine.set(sessionId, line);
    for (const entry of kept) followTypedLine(state, sessionId, entry, follow);
}

function followTypedLine(
    state: DirectoryFollowState,
    sessionId: string,
    line: string,
    follow: boolean,
): void {
    const target = CdCommandParser(line);
    if (!target) return;
    switch (target.kind) {
        case "home":
            state.terminalCwd.delete(sessionId);
            if (follow) movePanel(state, sessionId, null);
            return;
        case "absolute":
            recordTerminalCwd(state, sessionId, normalizeRemotePath(target.value), follow);
            return;
        case "relative": {
            const base =
                state.terminalCwd.get(sessionId) ?? state.requestedPanelPath.get(sessionId) ?? null;
            const resolved = base === null ? null : resolveCdTarget(base, target.value);
            if (resolved !== null) recordTerminalCwd(state, sessionId, resolved, follow);
            return;
        }
        case "home-relative":
            return;
    }
}

/** Following switched on: the panel jumps to the terminal's last folder. */
export function followSwitchedOn(state: DirectoryFollowState, sessionId: string | null): void {
    if (sessionId === null) return;
    const cwd = state.terminalCwd.get(sessionId);
    if (cwd !== undefined) movePanel(state, sessionId, cwd);
}

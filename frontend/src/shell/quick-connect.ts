// What quick connect does with a parsed target: open a matching saved connection or a draft.
import type { Connection } from "../bridge/command-client";
import type { ConnectionDraft, QuickConnectTarget } from "../connections";

/** Only a target with a user name can match; the key path itself is not compared. */
export function findQuickConnectMatch(
    connections: readonly Connection[],
    target: QuickConnectTarget,
): Connection | null {
    if (target.username === null) return null;
    const host = target.host.toLowerCase();
    return (
        connections.find(
            (c) =>
                c.host.toLowerCase() === host &&
                c.port === target.port &&
                c.username === target.username &&
                (target.keyPath === null || c.authType === "key"),
        ) ?? null
    );
}

export function quickConnectDraft(
    target: QuickConnectTarget,
    activeFolderId: string | null,
): ConnectionDraft {
    return {
        host: target.host,
        port: target.port,
        username: target.username ?? "",
        authType: target.keyPath !== null ? "key" : "password",
        keyPath: target.keyPath ?? "",
        folderId: activeFolderId,
    };
}

/** The first line of a command, cut to 46 UTF-16 code units with an ellipsis. */
export function commandPreview(command: string): string {
    const first = command.split(/\r?\n/)[0];
    return first.length > 46 ? `${first.slice(0, 46)}…` : first;
}

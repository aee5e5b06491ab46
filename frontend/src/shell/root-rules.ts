// Small decisions of the application root, kept pure so they can be tested without a page.
import type { Connection, Folder, SshHostKeyEvent } from "../bridge/command-client";
import type { ToastTone } from "../common/toasts";

/** Queues a request only for a known session that has none queued yet. */
export function enqueueHostKey(
    queue: readonly SshHostKeyEvent[],
    request: SshHostKeyEvent,
    sessionExists: boolean,
): SshHostKeyEvent[] | null {
    if (!sessionExists) return null;
    if (queue.some((item) => item.sessionId === request.sessionId)) return null;
    return [...queue, request];
}

export function dropHostKeys(queue: readonly SshHostKeyEvent[], sessionIds: readonly string[]): SshHostKeyEvent[] {
    const gone = new Set(sessionIds);
    return queue.filter((item) => !gone.has(item.sessionId));
}

export type BroadcastToggle = { on: boolean; message: string; tone: ToastTone };

export function toggleBroadcast(inForce: boolean, connectedCount: number): BroadcastToggle {
    if (inForce) return { on: false, message: "同步输入已关闭", tone: "info" };
    if (connectedCount < 2) return { on: false, message: "至少连接 2 个 SSH 会话后才能开启同步输入", tone: "info" };
    return { on: true, message: `同步输入已开启：将发送到 ${connectedCount} 个已连接会话`, tone: "success" };
}

/** A duplicate stands right after its source, or at the end when the source is gone. */
export function insertAfter(list: readonly Connection[], sourceId: string, copy: Connection): Connection[] {
    const index = list.findIndex((c) => c.id === sourceId);
    if (index < 0) return [...list, copy];
    return [...list.slice(0, index + 1), copy, ...list.slice(index + 1)];
}

export function duplicateMessage(copy: Connection, source: Connection): string {
    const secretsCopied =
        (copy.hasPassword && source.hasPassword) || (copy.hasPassphrase && source.hasPassphrase);
    return secretsCopied
        ? `已复制连接「${copy.name}」，已同时复制保存的密码 / 口令`
        : `已复制连接「${copy.name}」`;
}

export function moveMessage(moved: Connection, folderId: string | null, folders: readonly Folder[]): string {
    const folderName =
        folderId === null ? "未分组" : (folders.find((f) => f.id === folderId)?.name ?? "文件夹");
    return `已将「${moved.name}」移动到「${folderName}」`;
}

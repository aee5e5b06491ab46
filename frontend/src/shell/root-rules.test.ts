import { describe, expect, it } from "vitest";
import type { Connection, SshHostKeyEvent } from "../bridge/command-client";
import {
    dropHostKeys,
    duplicateMessage,
    enqueueHostKey,
    insertAfter,
    moveMessage,
    toggleBroadcast,
} from "./root-rules";

const request = (sessionId: string, fingerprint = "SHA256:x"): SshHostKeyEvent => ({
    sessionId, host: "h", port: 22, fingerprint, algorithm: "ssh-ed25519", changed: false,
    previousFingerprint: null,
});

function conn(id: string, partial: Partial<Connection> = {}): Connection {
    return {
        id, name: id, host: "h", port: 22, username: "u", authType: "password", keyPath: null,
        folderId: null, hasPassword: false, hasPassphrase: false, createdAt: 0, updatedAt: 0, ...partial,
    };
}

describe("host-key queue", () => {
    it("ignores a second request for a queued session and requests of unknown sessions", () => {
        const first = enqueueHostKey([], request("a"), true)!;
        expect(enqueueHostKey(first, request("a", "SHA256:other"), true)).toBeNull();
        expect(enqueueHostKey(first, request("gone"), false)).toBeNull();
        expect(enqueueHostKey(first, request("b"), true)!.map((r) => r.sessionId)).toEqual(["a", "b"]);
    });

    it("drops the requests of closed sessions unanswered", () => {
        const queue = [request("a"), request("b"), request("c")];
        expect(dropHostKeys(queue, ["b", "c"]).map((r) => r.sessionId)).toEqual(["a"]);
    });
});

describe("synchronised input toggle", () => {
    it.each([
        [true, 3, { on: false, message: "同步输入已关闭", tone: "info" }],
        [false, 1, { on: false, message: "至少连接 2 个 SSH 会话后才能开启同步输入", tone: "info" }],
        [false, 2, { on: true, message: "同步输入已开启：将发送到 2 个已连接会话", tone: "success" }],
    ] as const)("in force %s with %d connected", (inForce, count, expected) => {
        expect(toggleBroadcast(inForce, count)).toEqual(expected);
    });
});

describe("connection changes", () => {
    it.each([
        ["b", ["a", "b", "copy", "c"]],
        ["gone", ["a", "b", "c", "copy"]],
    ])("duplicate of %s is placed right after it", (source, order) => {
        expect(insertAfter([conn("a"), conn("b"), conn("c")], source, conn("copy")).map((c) => c.id)).toEqual(order);
    });

    it.each([
        [{ hasPassword: true }, { hasPassword: true }, true],
        [{ hasPassphrase: true }, { hasPassphrase: true }, true],
        [{ hasPassword: true }, { hasPassphrase: true }, false],
        [{}, { hasPassword: true }, false],
    ])("duplicate message %#", (copy, source, withSecrets) => {
        const message = duplicateMessage(conn("web 副本", copy), conn("web", source));
        expect(message).toBe(withSecrets
            ? "已复制连接「web 副本」，已同时复制保存的密码 / 口令"
            : "已复制连接「web 副本」");
    });

    it.each([
        [null, "已将「web」移动到「未分组」"],
        ["f1", "已将「web」移动到「生产」"],
        ["unknown", "已将「web」移动到「文件夹」"],
    ])("move message to %s", (folderId, text) => {
        const folders = [{ id: "f1", name: "生产", color: "mint", createdAt: 0, updatedAt: 0 }];
        expect(moveMessage(conn("web"), folderId, folders)).toBe(text);
    });
});

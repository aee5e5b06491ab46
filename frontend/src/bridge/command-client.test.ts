import { afterEach, describe, expect, it } from "vitest";
import {
    aiChat,
    confirmAction,
    errorText,
    listConnections,
    managedSubscription,
    runAutoBackup,
    sshDisconnect,
    SHELL_MISSING_TEXT,
    type VaxelShell,
} from "./command-client";

type Call = { cmd: string; args: Record<string, unknown> };

function installShell(answer: (call: Call) => Promise<unknown>): Call[] {
    const calls: Call[] = [];
    const fake: VaxelShell = {
        invoke: (cmd, args) => {
            calls.push({ cmd, args });
            return answer({ cmd, args });
        },
        listen: () => Promise.resolve(() => {}),
        ack: () => {},
    };
    (globalThis as { __VAXEL__?: VaxelShell }).__VAXEL__ = fake;
    return calls;
}

afterEach(() => {
    delete (globalThis as { __VAXEL__?: VaxelShell }).__VAXEL__;
});

describe("errorText", () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    it.each([
        ["text", "连接失败", "连接失败"],
        ["error object", new Error("boom"), "boom"],
        ["object with text message", { message: "坏了" }, "坏了"],
        ["object with non-text message", { message: 42 }, '{"message":42}'],
        ["number", 7, "7"],
        ["null", null, "null"],
        ["undefined", undefined, "undefined"],
        ["cyclic object", cyclic, "[object Object]"],
    ])("%s", (_label, value, expected) => {
        expect(errorText(value)).toBe(expected);
    });
});

describe("wrappers", () => {
    it("nests ai_chat arguments under request", async () => {
        const calls = installShell(() => Promise.resolve({ content: "", model: "m" }));
        await aiChat([{ role: "user", content: "hi" }], 0.2);
        expect(calls[0]).toEqual({
            cmd: "ai_chat",
            args: { request: { messages: [{ role: "user", content: "hi" }], temperature: 0.2 } },
        });
    });

    it("sends an absent backup reason as null", async () => {
        const calls = installShell(() => Promise.resolve({}));
        await runAutoBackup("2024-05-01", "2024-04-24");
        expect(calls[0].args).toEqual({ day: "2024-05-01", cutoffDay: "2024-04-24", reason: null });
        expect("reason" in calls[0].args).toBe(true);
    });

    it("swallows ssh_disconnect failures", async () => {
        installShell(() => Promise.reject("会话不存在"));
        await expect(sshDisconnect("s1")).resolves.toBeUndefined();
    });

    it("fails calls with a clear text when the shell is missing", async () => {
        await expect(listConnections()).rejects.toBe(SHELL_MISSING_TEXT);
        await expect(sshDisconnect("s1")).resolves.toBeUndefined();
    });
});

describe("managedSubscription", () => {
    it("releases a subscription that completes after release and delivers nothing", async () => {
        let deliver: ((envelope: { event: string; payload: unknown }) => void) | null = null;
        let stopped = 0;
        let complete: (() => void) | null = null;
        (globalThis as { __VAXEL__?: VaxelShell }).__VAXEL__ = {
            invoke: () => Promise.resolve(null),
            listen: (_event, handler) => {
                deliver = handler;
                return new Promise((resolve) => {
                    complete = () => resolve(() => { stopped += 1; });
                });
            },
            ack: () => {},
        };
        const seen: unknown[] = [];
        const sub = managedSubscription("ssh-data", (payload) => seen.push(payload));
        sub.release();
        deliver!({ event: "ssh-data", payload: { sessionId: "a", data: "" } });
        complete!();
        await sub.ready;
        expect(stopped).toBe(1);
        expect(seen).toEqual([]);
    });
});

describe("confirmAction", () => {
    it.each([
        ["a promise of false", () => Promise.resolve(false), false],
        ["a promise of true", () => Promise.resolve(true), true],
        ["a plain boolean", () => false, false],
    ])("awaits %s", async (_label, confirmFn, expected) => {
        (globalThis as { confirm?: unknown }).confirm = confirmFn;
        try {
            await expect(confirmAction("删除？")).resolves.toBe(expected);
        } finally {
            delete (globalThis as { confirm?: unknown }).confirm;
        }
    });
});

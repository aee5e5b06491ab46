import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ServerStatus } from "../bridge/command-client";
import { startStatusPolling, type VisibilitySource } from "./status-poller";

interface Pending {
    id: string;
    resolve: (s: ServerStatus) => void;
    reject: (e: unknown) => void;
}

function harness() {
    const pending: Pending[] = [];
    const events: string[] = [];
    let visibilityState = "visible";
    const listeners = new Set<() => void>();
    const visibility: VisibilitySource = {
        get visibilityState() {
            return visibilityState;
        },
        addEventListener: (_type, listener) => void listeners.add(listener),
        removeEventListener: (_type, listener) => void listeners.delete(listener),
    };
    const request = vi.fn(
        (id: string) =>
            new Promise<ServerStatus>((resolve, reject) => pending.push({ id, resolve, reject })),
    );
    const start = (connectionId = "c1") =>
        startStatusPolling({
            connectionId,
            request,
            onStatus: (s) => events.push(`status:${s.hostname}`),
            onError: (e) => events.push(`error:${e}`),
            onSettled: () => events.push("settled"),
            visibility,
        });
    const setVisible = (state: string) => {
        visibilityState = state;
        for (const l of [...listeners]) l();
    };
    return { pending, events, request, start, setVisible, listeners };
}

const status = (hostname: string) => ({ hostname }) as ServerStatus;
const flush = () => vi.advanceTimersByTimeAsync(0);

describe("status polling", () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it("asks at once, then 5 seconds after each request ended, never two at once", async () => {
        const h = harness();
        const stop = h.start();
        expect(h.request).toHaveBeenCalledTimes(1);
        expect(h.request).toHaveBeenLastCalledWith("c1");
        // A slow request: nothing else is sent meanwhile.
        await vi.advanceTimersByTimeAsync(20_000);
        expect(h.request).toHaveBeenCalledTimes(1);
        h.pending[0].resolve(status("web-1"));
        await flush();
        expect(h.events).toEqual(["status:web-1", "settled"]);
        await vi.advanceTimersByTimeAsync(4_999);
        expect(h.request).toHaveBeenCalledTimes(1);
        await vi.advanceTimersByTimeAsync(1);
        expect(h.request).toHaveBeenCalledTimes(2);
        // A failure is reported with its text and polling goes on.
        h.pending[1].reject("服务器断开了连接");
        await flush();
        expect(h.events.slice(2)).toEqual(["error:服务器断开了连接", "settled"]);
        await vi.advanceTimersByTimeAsync(5_000);
        expect(h.request).toHaveBeenCalledTimes(3);
        stop();
    });

    it("drops a late answer of a stopped run and schedules nothing", async () => {
        const h = harness();
        const stop = h.start();
        stop();
        h.pending[0].resolve(status("late"));
        await flush();
        await vi.advanceTimersByTimeAsync(60_000);
        expect(h.events).toEqual([]);
        expect(h.request).toHaveBeenCalledTimes(1);
        expect(h.listeners.size).toBe(0);
    });

    it("stops its timer when stopped between requests", async () => {
        const h = harness();
        const stop = h.start();
        h.pending[0].resolve(status("a"));
        await flush();
        stop();
        await vi.advanceTimersByTimeAsync(60_000);
        expect(h.request).toHaveBeenCalledTimes(1);
    });

    it("asks at once when the page becomes visible again, unless a request is running", async () => {
        const h = harness();
        const stop = h.start();
        h.setVisible("visible"); // in flight: nothing more
        expect(h.request).toHaveBeenCalledTimes(1);
        h.pending[0].resolve(status("a"));
        await flush();
        h.setVisible("hidden"); // no pause while hidden
        expect(h.request).toHaveBeenCalledTimes(1);
        await vi.advanceTimersByTimeAsync(1_000);
        h.setVisible("visible");
        expect(h.request).toHaveBeenCalledTimes(2);
        h.pending[1].resolve(status("b"));
        await flush();
        // The old timer was cleared: the next request comes 5 s after this one ended.
        await vi.advanceTimersByTimeAsync(4_000);
        expect(h.request).toHaveBeenCalledTimes(2);
        await vi.advanceTimersByTimeAsync(1_000);
        expect(h.request).toHaveBeenCalledTimes(3);
        stop();
    });

    it("turns an exception of the bridge into an error text", async () => {
        const h = harness();
        h.request.mockImplementationOnce(() => {
            throw new Error("Vaxel SSH 窗口接口不可用");
        });
        const stop = h.start();
        await flush();
        expect(h.events).toEqual(["error:Vaxel SSH 窗口接口不可用", "settled"]);
        stop();
    });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { reducedMotionSource } from "./tty-face";

/** A system setting behind matchMedia; `announce` says whether the change event fires. */
function fakeSystem() {
    const system = { reduced: false, queries: [] as { listeners: Set<() => void> }[] };
    const matchMedia = (media: string) => {
        expect(media).toBe("(prefers-reduced-motion: reduce)");
        const query = {
            listeners: new Set<() => void>(),
            get matches() {
                return system.reduced;
            },
            addEventListener: (_: string, listener: () => void) => query.listeners.add(listener),
            removeEventListener: (_: string, listener: () => void) => query.listeners.delete(listener),
        };
        system.queries.push(query);
        return query;
    };
    const set = (reduced: boolean, announce: boolean) => {
        system.reduced = reduced;
        if (announce) for (const q of system.queries) for (const l of q.listeners) l();
    };
    return { matchMedia, set, listening: () => system.queries.reduce((n, q) => n + q.listeners.size, 0) };
}

describe("the reduced-motion request", () => {
    let system: ReturnType<typeof fakeSystem>;
    beforeEach(() => {
        vi.useFakeTimers();
        system = fakeSystem();
        vi.stubGlobal("window", { matchMedia: system.matchMedia });
    });
    afterEach(() => {
        vi.useRealTimers();
        vi.unstubAllGlobals();
    });

    it("is followed while a face is shown, with or without the change event", () => {
        let changes = 0;
        const stop = reducedMotionSource.subscribe(() => (changes += 1));
        expect(reducedMotionSource.current()).toBe(false);
        system.set(true, true);
        expect(changes).toBe(1);
        expect(reducedMotionSource.current()).toBe(true);
        // WebKitGTK may leave the change unannounced until its next style update.
        system.set(false, false);
        vi.advanceTimersByTime(1000);
        expect(changes).toBe(2);
        expect(reducedMotionSource.current()).toBe(false);
        stop();
    });

    it("shows what the watch saw, so a change it missed cannot stick", () => {
        let changes = 0;
        const stop = reducedMotionSource.subscribe(() => (changes += 1));
        // On for less than a check's interval and unannounced: a render in that time must not
        // show it, or the faces would stay still after it ended, with no change left to see.
        system.set(true, false);
        expect(reducedMotionSource.current()).toBe(false);
        system.set(false, false);
        vi.advanceTimersByTime(1000);
        expect(changes).toBe(0);
        expect(reducedMotionSource.current()).toBe(false);
        stop();
    });

    it("is watched once for every face and released with the last one", () => {
        let changes = 0;
        const stops = [1, 2, 3].map(() => reducedMotionSource.subscribe(() => (changes += 1)));
        expect(system.listening()).toBe(1);
        system.set(true, true);
        expect(changes).toBe(3);
        for (const stop of stops) stop();
        expect(system.listening()).toBe(0);
        system.set(false, false);
        vi.advanceTimersByTime(5000);
        expect(changes).toBe(3);
        expect(vi.getTimerCount()).toBe(0);
    });
});

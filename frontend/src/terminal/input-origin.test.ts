import { describe, expect, it } from "vitest";
import { InputOriginTracker, routeInput, type OriginScheduler } from "./input-origin";

/** A scheduler whose microtasks and timer turns the test runs by hand. */
function manualScheduler() {
    const microtasks: Array<() => void> = [];
    const timers: Array<() => void> = [];
    const scheduler: OriginScheduler = {
        microtask: (callback) => microtasks.push(callback),
        afterTimers: (callback) => timers.push(callback),
    };
    return {
        scheduler,
        flushMicrotasks: () => microtasks.splice(0).forEach((callback) => callback()),
        flushTimers: () => timers.splice(0).forEach((callback) => callback()),
    };
}

const CPR = "\x1b[24;1R";
const DA1 = "\x1b[?1;2c";
const FOCUS_IN = "\x1b[I";
const SGR_MOUSE = "\x1b[<0;12;5M";

describe("InputOriginTracker", () => {
    it("takes everything emitted inside a key event as typed, including escape keys", () => {
        const { scheduler, flushMicrotasks } = manualScheduler();
        const tracker = new InputOriginTracker(scheduler);
        tracker.markKeyEvent();
        expect(tracker.classify("l")).toBe("user");
        // Shift+F3 produces the same bytes as a cursor position report.
        expect(tracker.classify("\x1b[1;2R")).toBe("user");
        flushMicrotasks();
        expect(tracker.classify("l")).toBe("reply");
    });

    it.each([
        ["cursor position report", CPR],
        ["device attributes", DA1],
        ["focus report", FOCUS_IN],
        ["mouse report", SGR_MOUSE],
        ["colour query answer", "\x1b]11;rgb:0a0a/0e0e/1515\x1b\\"],
    ])("treats a %s outside any user event as a reply", (_name, data) => {
        const tracker = new InputOriginTracker(manualScheduler().scheduler);
        expect(tracker.classify(data)).toBe("reply");
    });

    it.each([
        ["pasted text", "echo hi\r", "user"],
        ["bracketed paste", "\x1b[200~echo hi\x1b[201~", "user"],
        ["composed text", "中文", "user"],
        ["reply arriving during the event window", CPR, "reply"],
        ["mouse report during the event window", SGR_MOUSE, "reply"],
    ])("in a paste or composition window, %s is %s", (_name, data, origin) => {
        const { scheduler, flushMicrotasks, flushTimers } = manualScheduler();
        const tracker = new InputOriginTracker(scheduler);
        tracker.markUserEvent();
        // Composition hands its text over after the event itself has ended.
        flushMicrotasks();
        expect(tracker.classify(data)).toBe(origin);
        flushTimers();
        expect(tracker.classify(data)).toBe("reply");
    });

    it("marks the view's own paste as user input only while it runs", () => {
        const tracker = new InputOriginTracker(manualScheduler().scheduler);
        let seen = "";
        tracker.asUser(() => {
            seen = tracker.classify("\x1b[200~x\x1b[201~");
        });
        expect(seen).toBe("user");
        expect(tracker.classify("x")).toBe("reply");
    });
});

describe("routeInput", () => {
    it.each([
        ["typed, broadcast off", "user", false, ["a", "b"], true, []],
        ["typed, broadcast on", "user", true, ["a", "b", "c"], true, ["b", "c"]],
        ["typed, duplicate targets", "user", true, ["b", "b", "a"], true, ["b"]],
        ["reply, broadcast on", "reply", true, ["a", "b"], false, []],
        ["reply, broadcast off", "reply", false, ["a", "b"], false, []],
    ] as const)("%s", (_name, origin, enabled, targets, track, broadcastTo) => {
        expect(routeInput(origin, "a", enabled, targets)).toEqual({ track, broadcastTo });
    });
});

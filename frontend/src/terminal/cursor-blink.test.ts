import { describe, expect, it } from "vitest";
import { BLINK_TIMEOUT_MS, CursorBlinkTimeout, type BlinkClock } from "./cursor-blink";

/** A clock whose time and timers the test moves by hand. */
function manualClock() {
    let now = 0;
    const timers = new Map<number, { at: number; callback: () => void }>();
    let next = 1;
    const clock: BlinkClock = {
        now: () => now,
        setTimeout: (callback, ms) => {
            timers.set(next, { at: now + ms, callback });
            return next++;
        },
        clearTimeout: (handle) => void timers.delete(handle as number),
    };
    const advance = (ms: number) => {
        const end = now + ms;
        for (;;) {
            const due = [...timers].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
            if (!due) break;
            timers.delete(due[0]);
            now = due[1].at;
            due[1].callback();
        }
        now = end;
    };
    return { clock, advance, pending: () => timers.size };
}

describe("the cursor's blink timeout", () => {
    it("blinks while the user works and stops after a quiet while", () => {
        const { clock, advance } = manualClock();
        const terminal = { options: { cursorBlink: true } };
        const blink = new CursorBlinkTimeout(terminal, clock);
        advance(BLINK_TIMEOUT_MS - 1);
        expect(terminal.options.cursorBlink).toBe(true);
        // Each key keeps it going for the whole timeout again.
        blink.activity();
        advance(BLINK_TIMEOUT_MS - 1);
        expect(terminal.options.cursorBlink).toBe(true);
        advance(1);
        expect(terminal.options.cursorBlink).toBe(false);
        blink.activity();
        expect(terminal.options.cursorBlink).toBe(true);
        blink.dispose();
    });

    it("keeps one timer however often the user types, and none once disposed", () => {
        const { clock, advance, pending } = manualClock();
        const terminal = { options: { cursorBlink: true } };
        const blink = new CursorBlinkTimeout(terminal, clock);
        for (let i = 0; i < 100; i++) {
            blink.activity();
            advance(50);
        }
        expect(pending()).toBe(1);
        blink.dispose();
        expect(pending()).toBe(0);
        advance(2 * BLINK_TIMEOUT_MS);
        expect(terminal.options.cursorBlink).toBe(true);
    });
});

import { afterEach, describe, expect, it } from "vitest";
import { modalDepth, pushModal } from "./modal-stack";

// A tiny stand-in for the window's capture listener list: enough for the stack's own logic.
type Listener = (event: KeyboardEvent) => void;
const listeners: Listener[] = [];
(globalThis as { window?: unknown }).window = {
    addEventListener: (_type: string, listener: Listener) => listeners.push(listener),
};

function press(key: string) {
    const event = {
        key,
        defaultPrevented: false,
        stopped: false,
        preventDefault() { this.defaultPrevented = true; },
        stopImmediatePropagation() { this.stopped = true; },
    };
    for (const listener of listeners) listener(event as unknown as KeyboardEvent);
    return event;
}

const cleanups: Array<() => void> = [];
afterEach(() => {
    while (cleanups.length) cleanups.pop()!();
});

describe("modal stack", () => {
    it("lets only the top-most modal handle Escape, and stops it", () => {
        const closed: string[] = [];
        cleanups.push(pushModal(() => closed.push("editor")));
        const popConfirm = pushModal(() => closed.push("confirm"));
        const event = press("Escape");
        expect(closed).toEqual(["confirm"]);
        expect(event.stopped).toBe(true);
        popConfirm();
        press("Escape");
        expect(closed).toEqual(["confirm", "editor"]);
    });

    it("ignores other keys and an empty stack", () => {
        const closed: string[] = [];
        cleanups.push(pushModal(() => closed.push("a")));
        expect(press("Enter").stopped).toBe(false);
        cleanups.pop()!();
        expect(modalDepth()).toBe(0);
        expect(press("Escape").stopped).toBe(false);
        expect(closed).toEqual([]);
    });
});

import { describe, expect, it } from "vitest";
import { clipboardAction, type KeyChord } from "./clipboard-keys";

const chord = (key: string, mods: Partial<KeyChord> = {}): KeyChord => ({
    key,
    ctrlKey: false,
    shiftKey: false,
    altKey: false,
    metaKey: false,
    ...mods,
});

describe("clipboardAction", () => {
    it.each<[string, KeyChord, boolean, "copy" | "paste" | null]>([
        ["Ctrl+Shift+C", chord("C", { ctrlKey: true, shiftKey: true }), false, "copy"],
        ["Ctrl+Shift+V", chord("V", { ctrlKey: true, shiftKey: true }), false, "paste"],
        ["Ctrl+C with a selection", chord("c", { ctrlKey: true }), true, "copy"],
        ["Ctrl+C without a selection reaches the remote side", chord("c", { ctrlKey: true }), false, null],
        ["Ctrl+Insert", chord("Insert", { ctrlKey: true }), false, "copy"],
        ["Shift+Insert", chord("Insert", { shiftKey: true }), false, "paste"],
        ["Ctrl+Alt+C", chord("c", { ctrlKey: true, altKey: true }), true, null],
        ["Ctrl+Shift+Meta+V", chord("V", { ctrlKey: true, shiftKey: true, metaKey: true }), false, null],
        ["Ctrl+V goes to the remote side", chord("v", { ctrlKey: true }), false, null],
        ["plain c", chord("c"), true, null],
    ])("%s", (_name, event, hasSelection, expected) => {
        expect(clipboardAction(event, hasSelection)).toBe(expected);
    });
});

import { afterEach, describe, expect, it } from "vitest";
import type { Terminal } from "@xterm/xterm";
import { exposeTerminal } from "./terminal-probe";

const terminal = {
    cols: 80,
    rows: 2,
    options: { theme: {} },
    buffer: { active: { type: "normal", length: 1, baseY: 0, cursorX: 0, cursorY: 0, viewportY: 0,
        getLine: () => ({ translateToString: () => "hello" }) } },
} as unknown as Terminal;

function withWindow(automation: boolean | undefined): Window {
    const page = { __VAXEL__: automation === undefined ? undefined : { automation } } as unknown as Window;
    (globalThis as { window?: Window }).window = page;
    return page;
}

afterEach(() => {
    delete (globalThis as { window?: Window }).window;
});

describe("terminal read-out for tests", () => {
    it.each([
        ["a window not driven by automation", false],
        ["a page without the shell", undefined],
    ])("is absent in %s", (_name, automation) => {
        const page = withWindow(automation);
        exposeTerminal("s1", terminal)();
        exposeTerminal("s2", terminal);
        expect(page.__vaxelTerminals).toBeUndefined();
    });

    it("shows each terminal under automation until it is removed", () => {
        const page = withWindow(true);
        const remove = exposeTerminal("s1", terminal);
        expect(page.__vaxelTerminals?.s1?.().lines).toEqual(["hello"]);
        remove();
        expect(page.__vaxelTerminals?.s1).toBeUndefined();
    });
});

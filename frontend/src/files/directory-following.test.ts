import { describe, expect, it } from "vitest";
import {
    CdCommandParser,
    emptyFollowState,
    followSwitchedOn,
    normalizeRemotePath,
    recordOsc7Report,
    resolveCdTarget,
    trackTypedInput,
} from "./directory-following";

describe("CdCommandParser", () => {
    const cases: [string, ReturnType<typeof CdCommandParser>][] = [
        ["cd", { kind: "home" }],
        ["  cd  ", { kind: "home" }],
        ["cd ~", { kind: "home" }],
        ["cd ~/src", { kind: "home-relative", value: "src" }],
        ["cd /var/log", { kind: "absolute", value: "/var/log" }],
        ["cd ..", { kind: "relative", value: ".." }],
        ["cd my dir", { kind: "relative", value: "my dir" }],
        ["cd\tetc", { kind: "relative", value: "etc" }],
        ["cd -- /tmp", { kind: "absolute", value: "/tmp" }],
        ["cd --", null],
        ['cd "my dir" && ls', { kind: "relative", value: "my dir" }],
        ["cd 'a b';ls", { kind: "relative", value: "a b" }],
        ["cd a; cd b", { kind: "relative", value: "a" }],
        ["cd -", null],
        ["cd ; ls", null],
        ["cd ''", null],
        ['cd "', { kind: "relative", value: '"' }],
        ["cdx", null],
        ["echo cd /tmp", null],
        ["", null],
    ];
    it.each(cases)("%j", (line, expected) => {
        expect(CdCommandParser(line)).toEqual(expected);
    });
});

describe("paths", () => {
    it.each([
        ["/", "/"],
        ["", "/"],
        ["/a/./b//c/", "/a/b/c"],
        ["/a/../../..", "/"],
        ["a/b/../c", "/a/c"],
    ])("normalizeRemotePath(%j) = %j", (path, expected) => {
        expect(normalizeRemotePath(path)).toBe(expected);
    });

    it("resolves against a base only when the text is relative", () => {
        expect(resolveCdTarget("/a", "../../..")).toBe("/");
        expect(resolveCdTarget(null, "/etc/../var")).toBe("/var");
        expect(resolveCdTarget(null, "etc")).toBeNull();
        expect(resolveCdTarget("/home/u", "src/app")).toBe("/home/u/src/app");
    });
});

describe("trackTypedInput", () => {
    const S = "s1";
    function typed(pieces: string[], follow = true, start?: string) {
        const state = emptyFollowState();
        if (start) state.requestedPanelPath.set(S, start);
        for (const piece of pieces) trackTypedInput(state, S, piece, follow);
        return state;
    }

    it.each([
        ["absolute then parent", ["cd /var/log\r", "cd ..\r"], "/var"],
        ["one key at a time", [..."cd /tmp\r"], "/tmp"],
        ["backspace edits the line", ["cd /tmx\x7fp\r"], "/tmp"],
        ["BS (0x08) too", ["cd /etc\b\b\bvar\r"], "/var"],
        ["Ctrl+C abandons the line", ["cd /etc\x03cd /var\r"], "/var"],
        ["Ctrl+U empties it", ["cd /etc\x15\r"], undefined],
        ["other control characters are ignored", ["cd /e\x1b\x01tc\n"], "/etc"],
        ["a relative cd resolves against the panel's folder", ["cd logs\r"], "/var/logs", "/var"],
        ["cd - leaves the panel", ["cd -\r"], "/start", "/start"],
        ["cd ~/src leaves the panel", ["cd ~/src\r"], "/start", "/start"],
        ["a blank line changes nothing", ["   \r"], "/start", "/start"],
    ])("%s", (_what, pieces, expected, start?: string) => {
        expect(typed(pieces as string[], true, start).requestedPanelPath.get(S)).toBe(expected);
    });

    it("a relative cd before any folder is known changes nothing", () => {
        const state = typed(["cd src\r"]);
        expect(state.requestedPanelPath.has(S)).toBe(false);
        expect(state.terminalCwd.has(S)).toBe(false);
    });

    it("cd alone sends the panel home and forgets the terminal's folder", () => {
        const state = typed(["cd /etc\r", "cd\r"]);
        expect(state.requestedPanelPath.get(S)).toBeNull();
        expect(state.terminalCwd.has(S)).toBe(false);
    });

    it("keeps a half-typed line across pieces", () => {
        const state = typed(["cd /us"]);
        expect(state.typedLine.get(S)).toBe("cd /us");
        trackTypedInput(state, S, "r\r", true);
        expect(state.requestedPanelPath.get(S)).toBe("/usr");
        expect(state.typedLine.get(S)).toBe("");
    });

    it("with following off only the terminal's folder moves; switching on jumps there", () => {
        const state = typed(["cd /var/log\r"], false, "/start");
        expect(state.requestedPanelPath.get(S)).toBe("/start");
        expect(state.terminalCwd.get(S)).toBe("/var/log");
        recordOsc7Report(state, S, "/srv", false);
        expect(state.requestedPanelPath.get(S)).toBe("/start");
        followSwitchedOn(state, S);
        expect(state.requestedPanelPath.get(S)).toBe("/srv");
        expect(state.realtimeSessions.has(S)).toBe(true);
    });
});

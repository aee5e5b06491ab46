import { describe, expect, it } from "vitest";
import {
    cleanTerminalText,
    connectFailureLine,
    decodeBase64,
    joinChunks,
    exitLine,
    parseOsc7Path,
    recentOutputText,
} from "./terminal-text";

describe("parseOsc7Path", () => {
    it.each([
        ["file://localhost/home/ann/src", "/home/ann/src"],
        ["FILE:///tmp/", "/tmp"],
        ["file://host", null],
        ["file://h//a//b//", "/a/b"],
        ["file://localhost/a%20b", "/a b"],
        ["file://localhost/tmp/100%", "/tmp/100%"],
        ["file://localhost/x?y", "/x"],
        ["file://localhost/x#frag", "/x"],
        ["file://localhost/dir%3Fname", "/dir?name"],
        ["http://localhost/tmp", null],
        ["  file://localhost/srv/app  ", "/srv/app"],
        ["file:///", "/"],
        ["file://host//", "/"],
        ["file://host/%E4%B8%AD%E6%96%87", "/中文"],
        ["", null],
    ])("%j gives %j", (text, expected) => {
        expect(parseOsc7Path(text)).toBe(expected);
    });
});

describe("cleanTerminalText", () => {
    it.each([
        ["plain", "plain"],
        ["  padded\t", "padded"],
        ["line\r\nbreak", "line  break"],
        ["esc\x1b[2Jclear", "esc [2Jclear"],
        ["del\x7fete", "del ete"],
        // A C1 CSI would start an escape sequence in the emulator.
        ["c1\u009b2Jcsi", "c1 2Jcsi"],
        ["osc\u009d0;title\u009c", "osc 0;title"],
        ["nel\u0085", "nel"],
        ["\u3000全角\u3000", "全角"],
        ["bell\x07", "bell"],
    ])("%j becomes %j", (text, expected) => {
        expect(cleanTerminalText(text)).toBe(expected);
    });

    it("keeps remote texts from injecting sequences into the failure and exit lines", () => {
        expect(connectFailureLine("bad\x1b]0;pwned\x07host")).toBe(
            "\r\n\x1b[38;5;203m[Vaxel SSH] 连接失败：bad ]0;pwned host\x1b[0m\r\n",
        );
        expect(exitLine("bye\u009b31m", null, "TE\nRM")).toBe(
            "\r\n\x1b[38;5;244m[Vaxel SSH] bye 31m · 信号 TE RM\x1b[0m\r\n",
        );
    });
});

describe("exitLine", () => {
    it.each([
        ["signal", "已结束", null, "TERM", " · 信号 TERM"],
        ["code", "已退出", 2, null, " · 退出码 2"],
        ["code 0", "已结束", 0, null, " · 退出码 0"],
        ["signal wins over code", "已结束", 1, "KILL", " · 信号 KILL"],
        ["neither", "连接已关闭", null, null, ""],
    ])("%s", (_name, message, code, signal, suffix) => {
        expect(exitLine(message, code, signal)).toBe(
            `\r\n\x1b[38;5;244m[Vaxel SSH] ${message}${suffix}\x1b[0m\r\n`,
        );
    });
});

describe("decodeBase64", () => {
    it("keeps bytes that are not valid UTF-8, such as half of a character", () => {
        // "中" is e4 b8 ad; a packet boundary may cut it.
        expect(Array.from(decodeBase64("5Lg=")!)).toEqual([0xe4, 0xb8]);
        expect(Array.from(decodeBase64("rQ==")!)).toEqual([0xad]);
    });

    it.each(["not base64!", "abc", "a===", "ab=c"])("rejects %j", (text) => {
        expect(decodeBase64(text)).toBeNull();
    });

    it("decodes an empty text to no bytes", () => {
        expect(decodeBase64("")!.length).toBe(0);
    });
});

describe("joinChunks", () => {
    it.each([
        [[[1, 2]], [1, 2]],
        [[[1], [], [2, 3], [4]], [1, 2, 3, 4]],
        [[[], []], []],
    ])("joins %j in order", (chunks, expected) => {
        expect(Array.from(joinChunks(chunks.map((c) => Uint8Array.from(c))))).toEqual(expected);
    });
});

describe("recentOutputText", () => {
    const lines = Array.from({ length: 600 }, (_, i) => `line ${i}   `);

    it.each([
        [5, 10],
        [10.9, 10],
        [42.7, 42],
        [900, 500],
        [Number.NaN, 10],
    ])("asks for %d lines and gets %d", (requested, count) => {
        const text = recentOutputText(lines, requested).split("\n");
        expect(text.length).toBe(count);
        expect(text[text.length - 1]).toBe("line 599");
    });

    it("drops blank lines at the end and trailing blanks of each line", () => {
        expect(recentOutputText(["$ ls  ", "a  b  ", "", "   ", ""], 10)).toBe("$ ls\na  b");
    });

    it("counts blank end lines within the window before dropping them", () => {
        const screen = [...Array.from({ length: 20 }, (_, i) => `l${i}`), ...Array(8).fill("")];
        expect(recentOutputText(screen, 10)).toBe("l18\nl19");
    });
});

import { beforeEach, describe, expect, it } from "vitest";
import {
    HighlightMatcher,
    mapTextToCells,
    matchCellRange,
    resolveRuleColor,
    validateRule,
    type HighlightMatch,
    type LineCell,
} from "./highlight-matcher";
import { BUILTIN_HIGHLIGHT_RULES, type HighlightRule } from "./highlight-rules";
import { findPreset } from "./terminal-colors";
import { resetRuleHealth, slowRuleFailure } from "./rule-health";

function rule(id: string, pattern: string, priority: number, extra: Partial<HighlightRule> = {}): HighlightRule {
    return { id, name: id, pattern, color: `#${id.padEnd(6, "0").slice(0, 6)}`, enabled: true, priority, caseInsensitive: false, ...extra };
}

/** The painted pieces of a line as [text, colour] pairs. */
function painted(matcher: HighlightMatcher, line: string): Array<[string, string]> {
    return matcher.matchLine(line).map((m: HighlightMatch) => [line.slice(m.start, m.end), m.color]);
}

/**
 * A matcher whose clock stands still. The time budget counts wall-clock time, so on a loaded
 * machine a descheduled worker could set a rule aside in the middle of a table of cases (the
 * MAC address then painted as two times of day); the budget has its own test with its own clock.
 */
function matcherOf(rules: readonly HighlightRule[]): HighlightMatcher {
    return new HighlightMatcher(rules, { now: () => 0 });
}

beforeEach(() => resetRuleHealth());

describe("HighlightMatcher claims and priorities", () => {
    it("lets the higher priority win an overlap and drops the loser whole", () => {
        const matcher = matcherOf([rule("aaaaaa", "abc", 2), rule("bbbbbb", "bcd", 1)]);
        expect(painted(matcher, "abcd")).toEqual([["bcd", "#bbbbbb"]]);
    });

    it("applies equal priorities in the order of their ids", () => {
        const rules = [rule("zeta00", "x+", 5), rule("alpha0", "xx", 5)];
        expect(painted(matcherOf(rules), "xxx")).toEqual([["xx", "#alpha0"]]);
    });

    it("returns matches sorted by start and skips disabled and invalid rules", () => {
        const rules = [
            rule("cccccc", "c", 3),
            rule("aaaaaa", "a", 9),
            rule("dddddd", "d", 1, { enabled: false }),
            rule("eeeeee", "(", 0),
        ];
        expect(painted(matcherOf(rules), "cad")).toEqual([
            ["c", "#cccccc"],
            ["a", "#aaaaaa"],
        ]);
    });

    it.each([
        ["empty-matching pattern", "x*", "abc", []],
        ["lookahead only", "(?=b)", "abc", []],
        ["empty line", "a", "", []],
        ["mixed empty and real matches", "b*", "abba", [["bb", "#eeeeee"]]],
    ])("%s yields nothing and does not loop", (_name, pattern, line, expected) => {
        expect(painted(matcherOf([rule("eeeeee", pattern, 1)]), line)).toEqual(expected);
    });

    it("honours case-insensitive rules", () => {
        const matcher = matcherOf([rule("iiiiii", "error", 1, { caseInsensitive: true })]);
        expect(painted(matcher, "ERROR Error")).toHaveLength(2);
    });
});

describe("HighlightMatcher time budget", () => {
    it("sets a rule over budget aside, marks it and keeps the other rules", () => {
        let clock = 0;
        const slow = rule("slow00", "a", 1);
        const fast = rule("fast00", "b", 2);
        const matcher = new HighlightMatcher([slow, fast], {
            budgetMs: 15,
            now: () => clock,
        });
        // Every search of the slow rule costs 6 ms: two lines of two searches pass 15 ms.
        const realExec = RegExp.prototype.exec;
        RegExp.prototype.exec = function (this: RegExp, text: string) {
            if (this.source === "a") clock += 6;
            return realExec.call(this, text);
        };
        try {
            matcher.beginScan();
            expect(painted(matcher, "a b").map(([t]) => t)).toEqual(["a", "b"]);
            expect(painted(matcher, "a b").map(([t]) => t)).toEqual(["b"]);
        } finally {
            RegExp.prototype.exec = realExec;
        }
        expect(slowRuleFailure(slow)).toMatch(/耗时过长/);
        expect(slowRuleFailure(fast)).toBeNull();
        // Set aside for the run, also for a new matcher over the same rule.
        expect(painted(matcherOf([slow]), "a")).toEqual([]);
        // Editing the pattern gives the rule a fresh chance.
        expect(painted(matcherOf([{ ...slow, pattern: "a+" }]), "a")).toHaveLength(1);
    });
});

describe("validateRule", () => {
    it.each([
        ["   ", false, "请输入正则表达式"],
        ["(", false, /^正则表达式无效：/],
        ["(?<=a)b", false, null],
        ["[a-z]+", true, null],
    ])("%j", (pattern, caseInsensitive, expected) => {
        const result = validateRule({ pattern, caseInsensitive });
        if (expected instanceof RegExp) expect(result).toMatch(expected);
        else expect(result).toBe(expected);
    });
});

describe("resolveRuleColor", () => {
    const nord = findPreset("nord")!;
    const dracula = findPreset("dracula")!;
    it.each([
        ["#ABCDEF", nord, "#abcdef"],
        ["brightBlue", nord, "#8fadd0"],
        ["brightBlue", dracula, "#d6acff"],
        ["background", nord, nord.colors.brightCyan],
        ["#abc", nord, nord.colors.brightCyan],
    ])("%s", (color, palette, expected) => {
        expect(resolveRuleColor(color, palette)).toBe(expected);
    });
});

describe("built-in rules on sample lines", () => {
    const matcher = matcherOf(BUILTIN_HIGHLIGHT_RULES.map((r) => ({ ...r })));
    it.each<[string, string, Array<[string, string]>]>([
        ["directory listing", "drwxr-xr-x 2 root root 4096 /usr/local/bin",
            [["drwxr-xr-x", "brightYellow"], ["2", "brightBlue"], ["4096", "brightBlue"], ["/usr/local/bin", "brightMagenta"]]],
        ["permissions with number inside path", "-rw-r--r-- /var/log/app2.log",
            [["-rw-r--r--", "brightYellow"], ["/var/log/app2.log", "brightMagenta"]]],
        ["refused connection", "ssh: connect to host x port 22: Connection refused",
            [["22", "brightBlue"], ["refused", "brightRed"]]],
        ["timed out phrase", "request timed out", [["timed out", "brightRed"]]],
        ["IPv4 with prefix", "inet 192.168.1.25/24 brd", [["192.168.1.25/24", "cyan"]]],
        ["five dotted numbers", "1.2.3.4.5", []],
        ["IPv6", "inet6 fe80::5054:ff:fe12:3456/64 scope", [["fe80::5054:ff:fe12:3456/64", "cyan"]]],
        ["MAC", "link/ether 52:54:00:12:34:56 brd", [["link/ether", "brightMagenta"], ["52:54:00:12:34:56", "brightMagenta"]]],
        ["URL wins over path", "see https://example.org/a/b now", [["https://example.org/a/b", "brightBlue"]]],
        ["shell keyword and warning", "if warning then", [["if", "magenta"], ["warning", "brightYellow"], ["then", "magenta"]]],
        ["success words", "service running OK", [["running", "brightGreen"], ["OK", "brightGreen"]]],
        ["strings", `say "a \\" b" and 'c'`, [[`"a \\" b"`, "brightYellow"], ["'c'", "brightYellow"]]],
        ["env", "echo $HOME ${PATH}", [["$HOME", "cyan"], ["${PATH}", "cyan"]]],
        ["datetime", "at 2024-05-01 12:30:45 and 08:00:00", [["2024-05-01 12:30:45", "brightCyan"], ["08:00:00", "brightCyan"]]],
        ["numbers", "count -3 and 4.5 but not v1.2", [["-3", "brightBlue"], ["4.5", "brightBlue"]]],
    ])("%s", (_name, line, expected) => {
        expect(painted(matcher, line)).toEqual(expected);
    });
});

describe("text positions to cells", () => {
    const cells = (spec: string): LineCell[] =>
        // "W" = a wide character followed by its zero-width half, "_" = an empty cell.
        Array.from(spec).flatMap((c) =>
            c === "W" ? [{ chars: "中", width: 2 }, { chars: "", width: 0 }] : [{ chars: c === "_" ? "" : c, width: 1 }],
        );

    it("shifts a match after wide characters by two columns each", () => {
        const toCell = mapTextToCells(cells("WWab"));
        // Text "中中ab": "ab" starts at text position 2 but column 4.
        expect(matchCellRange(toCell, { start: 2, end: 4 })).toEqual({ col: 4, width: 2 });
        expect(matchCellRange(toCell, { start: 0, end: 2 })).toEqual({ col: 0, width: 4 });
    });

    it("maps a character of two code units to one cell", () => {
        const toCell = mapTextToCells([{ chars: "😀", width: 2 }, { chars: "", width: 0 }, { chars: "x", width: 1 }]);
        expect(matchCellRange(toCell, { start: 2, end: 3 })).toEqual({ col: 2, width: 1 });
        expect(matchCellRange(toCell, { start: 0, end: 2 })).toEqual({ col: 0, width: 2 });
    });

    it("maps empty cells as blanks and positions past the end to the last column", () => {
        const toCell = mapTextToCells(cells("a_b"));
        expect(toCell(1)).toEqual({ col: 1, width: 1 });
        expect(toCell(9)).toEqual({ col: 2, width: 1 });
        expect(mapTextToCells([])(3)).toEqual({ col: 0, width: 1 });
    });
});

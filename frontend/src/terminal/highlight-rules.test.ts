import { describe, expect, it } from "vitest";
import { BUILTIN_HIGHLIGHT_RULES, normalizeHighlightRules } from "./highlight-rules";

const NOW = 1700000000000;
const base = { id: "r1", name: "Rule", pattern: "x", color: "red", enabled: true, priority: 10, caseInsensitive: false };

function one(element: Record<string, unknown>) {
    return normalizeHighlightRules([element], "2", NOW)[0];
}

describe("normalizeHighlightRules", () => {
    it.each<[string, unknown]>([
        ["missing", null],
        ["not JSON", "[oops"],
        ["an object", '{"rules":[]}'],
        ["a number", 5],
    ])("gives the 13 built-in rules when %s", (_name, raw) => {
        const rules = normalizeHighlightRules(raw, "2", NOW);
        expect(rules).toHaveLength(13);
        expect(rules).toEqual(BUILTIN_HIGHLIGHT_RULES);
        expect(rules[0]).not.toBe(BUILTIN_HIGHLIGHT_RULES[0]);
    });

    it("keeps an empty list empty", () => {
        expect(normalizeHighlightRules("[]", "2", NOW)).toEqual([]);
        expect(normalizeHighlightRules("[]", null, NOW)).toEqual([]);
    });

    it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
        ["priority above range", { priority: 1000 }, { priority: 999 }],
        ["priority text", { priority: "abc" }, { priority: 50 }],
        ["priority numeric text", { priority: "12.6" }, { priority: 13 }],
        ["priority null", { priority: null }, { priority: 1 }],
        ["priority missing", { priority: undefined }, { priority: 50 }],
        ["colour background", { color: "background" }, { color: "brightCyan" }],
        ["colour hex", { color: "#A0b1C2" }, { color: "#A0b1C2" }],
        ["colour non-text", { color: 7 }, { color: "brightCyan" }],
        ["enabled null", { enabled: null }, { enabled: true }],
        ["enabled false", { enabled: false }, { enabled: false }],
        ["case truthy", { caseInsensitive: 1 }, { caseInsensitive: true }],
        ["blank name", { name: "   " }, { name: "规则 1" }],
        ["long name", { name: `  ${"名".repeat(45)}  ` }, { name: "名".repeat(40) }],
        ["missing id", { id: "" }, { id: `custom-0-${NOW}` }],
        ["long pattern", { pattern: "a".repeat(4100) }, { pattern: "a".repeat(4000) }],
        ["pattern kept untrimmed", { pattern: " x " }, { pattern: " x " }],
    ])("%s", (_name, change, expected) => {
        expect(one({ ...base, ...change })).toMatchObject(expected);
    });

    it("drops elements that are not objects or have no pattern, numbering by position", () => {
        const rules = normalizeHighlightRules(
            JSON.stringify([1, { ...base, pattern: "" }, { ...base, pattern: 3 }, { pattern: "y" }]),
            "2",
            NOW,
        );
        expect(rules).toEqual([
            { id: `custom-3-${NOW}`, name: "规则 4", pattern: "y", color: "brightCyan", enabled: true, priority: 50, caseInsensitive: false },
        ]);
    });

    it("switches built-in rules on once for data written before the version key", () => {
        const stored = JSON.stringify([
            { ...BUILTIN_HIGHLIGHT_RULES[0], enabled: false },
            { ...base, enabled: false },
        ]);
        const migrated = normalizeHighlightRules(stored, null, NOW);
        expect(migrated.map((r) => r.enabled)).toEqual([true, false]);
        const later = normalizeHighlightRules(stored, "2", NOW);
        expect(later.map((r) => r.enabled)).toEqual([false, false]);
    });
});

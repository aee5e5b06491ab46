import { describe, expect, it } from "vitest";
import { FrontEndStore, STORE_KEYS, type KeyValueStorage } from "../preferences/front-end-store";
import { MemoryStorage, THROWING_STORAGE } from "../preferences/memory-storage";
import { BUILTIN_HIGHLIGHT_RULES } from "./highlight-rules";
import { readHighlightRules, readPalettePreference, writeHighlightRules } from "./terminal-preferences";

const storeWith = (values: Record<string, string>) => new FrontEndStore(new MemoryStorage(values));

it("gives the defaults when the storage throws", () => {
    const store = new FrontEndStore(THROWING_STORAGE);
    expect(readHighlightRules(store).length).toBe(BUILTIN_HIGHLIGHT_RULES.length);
    expect(readPalettePreference(store)).toEqual({ mode: "auto" });
});

describe("palette preference", () => {
    it.each([
        [undefined, { mode: "auto" }],
        ["", { mode: "auto" }],
        ['{"mode":"preset","presetId":"no-such-preset"}', { mode: "auto" }],
        ["[1]", { mode: "auto" }],
        ["{broken", { mode: "auto" }],
    ])("%j", (stored, expected) => {
        const store = storeWith(stored === undefined ? {} : { [STORE_KEYS.palettePreference]: stored });
        expect(readPalettePreference(store)).toEqual(expected);
    });
});

describe("highlight rules", () => {
    const rule = (extra: Record<string, unknown>) => ({ id: "r", name: "n", pattern: "x", ...extra });
    const read = (rules: unknown, version: string | null = "2") => {
        const values: Record<string, string> = {
            [STORE_KEYS.highlightRules]: typeof rules === "string" ? rules : JSON.stringify(rules),
        };
        if (version !== null) values[STORE_KEYS.highlightRulesVersion] = version;
        return readHighlightRules(storeWith(values), 1000);
    };

    it.each([
        [{ priority: 1000 }, { priority: 999 }],
        [{ priority: "abc" }, { priority: 50 }],
        [{ priority: null }, { priority: 1 }],
        [{ priority: "7.6" }, { priority: 8 }],
        [{ color: "background" }, { color: "brightCyan" }],
        [{ color: "#A1B2C3" }, { color: "#A1B2C3" }],
        [{ color: 5 }, { color: "brightCyan" }],
        [{ enabled: 0 }, { enabled: true }],
        [{ enabled: false }, { enabled: false }],
        [{ caseInsensitive: "yes" }, { caseInsensitive: true }],
        [{ name: "   " }, { name: "规则 1" }],
        [{ id: "" }, { id: "custom-0-1000" }],
    ])("%j", (extra, expected) => {
        expect(read([rule(extra)])[0]).toMatchObject(expected);
    });

    it("drops elements without a pattern and keeps an empty list empty", () => {
        expect(read([rule({ pattern: "" }), 5, rule({ id: "keep" })]).map((r) => r.id)).toEqual(["keep"]);
        expect(read([])).toEqual([]);
    });

    it.each([["{}"], ['"text"'], ["{bad json"]])("gives the built-ins for %s", (stored) => {
        expect(read(stored).map((r) => r.id)).toEqual(BUILTIN_HIGHLIGHT_RULES.map((r) => r.id));
    });

    it("switches built-in rules on once for data from before the version key", () => {
        const builtinId = BUILTIN_HIGHLIGHT_RULES[0].id;
        const stored = [
            rule({ id: builtinId, enabled: false }),
            rule({ id: "mine", enabled: false }),
        ];
        const storage = new MemoryStorage({ [STORE_KEYS.highlightRules]: JSON.stringify(stored) });
        const first = readHighlightRules(new FrontEndStore(storage));
        expect(first.map((r) => r.enabled)).toEqual([true, false]);
        expect(storage.getItem(STORE_KEYS.highlightRulesVersion)).toBe("2");
        // Afterwards the user's choice stays.
        expect(read(stored, "2").map((r) => r.enabled)).toEqual([false, false]);
    });

    it("writes the rules, then the version", () => {
        const order: string[] = [];
        const storage = new MemoryStorage();
        const spy: KeyValueStorage = {
            getItem: (k) => storage.getItem(k),
            setItem: (k, v) => { order.push(k); storage.setItem(k, v); },
            removeItem: (k) => storage.removeItem(k),
        };
        writeHighlightRules(new FrontEndStore(spy), []);
        expect(order).toEqual([STORE_KEYS.highlightRules, STORE_KEYS.highlightRulesVersion]);
        expect(storage.getItem(STORE_KEYS.highlightRules)).toBe("[]");
    });
});

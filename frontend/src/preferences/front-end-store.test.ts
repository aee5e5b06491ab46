import { describe, expect, it } from "vitest";
import { BUILTIN_HIGHLIGHT_RULES } from "../terminal/highlight-rules";
import { FrontEndStore, STORE_KEYS, type KeyValueStorage } from "./front-end-store";

class MemoryStorage implements KeyValueStorage {
    data = new Map<string, string>();
    quota = Infinity;
    constructor(initial: Record<string, string> = {}) {
        for (const [k, v] of Object.entries(initial)) this.data.set(k, v);
    }
    getItem(key: string) {
        return this.data.has(key) ? this.data.get(key)! : null;
    }
    setItem(key: string, value: string) {
        if (value.length > this.quota) throw new Error("QuotaExceededError");
        this.data.set(key, value);
    }
    removeItem(key: string) {
        this.data.delete(key);
    }
}

const throwing: KeyValueStorage = {
    getItem: () => { throw new Error("denied"); },
    setItem: () => { throw new Error("denied"); },
    removeItem: () => { throw new Error("denied"); },
};

const storeWith = (values: Record<string, string>) => new FrontEndStore(new MemoryStorage(values));

const PNG = "data:image/png;base64," + "A".repeat(20);

describe("simple keys", () => {
    it.each<[string, string | undefined, (s: FrontEndStore) => unknown, unknown]>([
        ["theme light", "light", (s) => s.readTheme(), "light"],
        ["theme Light", "Light", (s) => s.readTheme(), "dark"],
        ["theme missing", undefined, (s) => s.readTheme(), "dark"],
        ["icon cat", "cat", (s) => s.readAppIcon(), "cat"],
        ["icon Cat", "Cat", (s) => s.readAppIcon(), "love"],
        ["icon unknown", "smile", (s) => s.readAppIcon(), "love"],
        ["file panel false", "false", (s) => s.readFilePanelOpen(), false],
        ["file panel FALSE", "FALSE", (s) => s.readFilePanelOpen(), true],
        ["file panel missing", undefined, (s) => s.readFilePanelOpen(), true],
        ["follow false", "false", (s) => s.readFilePanelFollow(), false],
        ["follow junk", "0", (s) => s.readFilePanelFollow(), true],
        ["view list", "list", (s) => s.readViewMode(), "list"],
        ["view List", "List", (s) => s.readViewMode(), "cards"],
    ])("%s", (label, stored, read, expected) => {
        const key = label.startsWith("theme") ? STORE_KEYS.theme
            : label.startsWith("icon") ? STORE_KEYS.defaultAppIcon
            : label.startsWith("file") ? STORE_KEYS.filePanelOpen
            : label.startsWith("follow") ? STORE_KEYS.filePanelFollow
            : STORE_KEYS.sshViewMode;
        const store = storeWith(stored === undefined ? {} : { [key]: stored });
        expect(read(store)).toBe(expected);
    });

    it("gives defaults and ignores writes when the storage throws", () => {
        const store = new FrontEndStore(throwing);
        expect(store.readTheme()).toBe("dark");
        expect(store.readWidth(STORE_KEYS.sidebarWidth)).toBeNull();
        expect(store.readHighlightRules().length).toBe(BUILTIN_HIGHLIGHT_RULES.length);
        expect(() => store.writeTheme("light")).not.toThrow();
        expect(store.writeBackgroundImage({ dataUrl: PNG, fileName: "a.png" })).toBe(false);
    });

    it("works without any storage", () => {
        const store = new FrontEndStore(null);
        expect(store.readAppIcon()).toBe("love");
        expect(store.readCollapsedFolders().size).toBe(0);
    });
});

describe("widths", () => {
    it.each([
        ["300", 300],
        ["300.6", 300.6],
        ["0", null],
        ["-5", null],
        ["abc", null],
        ["", null],
        ["Infinity", null],
        ["12px", null],
    ])("%j", (stored, expected) => {
        expect(storeWith({ [STORE_KEYS.sidebarWidth]: stored }).readWidth(STORE_KEYS.sidebarWidth))
            .toBe(expected);
    });

    it("writes rounded integers and removes on reset", () => {
        const storage = new MemoryStorage();
        const store = new FrontEndStore(storage);
        store.writeWidth(STORE_KEYS.filePanelWidth, 301.6);
        expect(storage.getItem(STORE_KEYS.filePanelWidth)).toBe("302");
        store.removeWidth(STORE_KEYS.filePanelWidth);
        expect(storage.getItem(STORE_KEYS.filePanelWidth)).toBeNull();
    });
});

describe("collapsed folders", () => {
    it.each([
        ['["a","b",3,null,"a"]', ["a", "b"]],
        ['{"a":1}', []],
        ["not json", []],
    ])("%j", (stored, expected) => {
        expect([...storeWith({ [STORE_KEYS.collapsedFolders]: stored }).readCollapsedFolders()])
            .toEqual(expected);
    });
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
        expect(store.readPalettePreference()).toEqual(expected);
    });
});

describe("highlight rules", () => {
    const rule = (extra: Record<string, unknown>) => ({ id: "r", name: "n", pattern: "x", ...extra });
    const read = (rules: unknown, version: string | null = "2") => {
        const values: Record<string, string> = {
            [STORE_KEYS.highlightRules]: typeof rules === "string" ? rules : JSON.stringify(rules),
        };
        if (version !== null) values[STORE_KEYS.highlightRulesVersion] = version;
        return storeWith(values).readHighlightRules(1000);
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
        const first = new FrontEndStore(storage).readHighlightRules();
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
        new FrontEndStore(spy).writeHighlightRules([]);
        expect(order).toEqual([STORE_KEYS.highlightRules, STORE_KEYS.highlightRulesVersion]);
        expect(storage.getItem(STORE_KEYS.highlightRules)).toBe("[]");
    });
});

describe("background", () => {
    const read = (values: Record<string, string>) => storeWith(values).readBackground();
    const imageValue = (dataUrl: string, fileName: unknown = "bg.png") =>
        JSON.stringify({ dataUrl, fileName });

    it.each([
        ['{"opacity":"50","blur":30,"dim":-4,"fit":"contain"}', { opacity: 50, blur: 24, dim: 0, fit: "contain" }],
        ['{"opacity":null,"blur":null,"dim":null}', { opacity: 10, blur: 0, dim: 0, fit: "cover" }],
        ['{"opacity":"x","fit":"Contain"}', { opacity: 62, blur: 0, dim: 45, fit: "cover" }],
        ['{"opacity":5.4,"blur":3.5,"dim":99}', { opacity: 10, blur: 4, dim: 85, fit: "cover" }],
        ["{}", { opacity: 62, blur: 0, dim: 45, fit: "cover" }],
    ])("options %s", (stored, expected) => {
        expect(read({ [STORE_KEYS.backgroundOptions]: stored }).options).toEqual(expected);
    });

    it.each([
        [imageValue(PNG), { dataUrl: PNG, fileName: "bg.png" }],
        [imageValue(PNG, "  "), { dataUrl: PNG, fileName: "本地图片" }],
        [imageValue(PNG, 7), { dataUrl: PNG, fileName: "本地图片" }],
        [imageValue(PNG, "x".repeat(200)), { dataUrl: PNG, fileName: "x".repeat(160) }],
        [imageValue("data:image/svg+xml;base64," + "A".repeat(20)), null],
        [imageValue("data:image/png;base64,AAAAAAAA"), null],
        ["not json", null],
    ])("image %#", (stored, expected) => {
        expect(read({ [STORE_KEYS.backgroundImage]: stored }).image).toEqual(expected);
    });

    it("leaves options and image at their defaults after a malformed options value", () => {
        const result = read({
            [STORE_KEYS.backgroundOptions]: "{oops",
            [STORE_KEYS.backgroundImage]: imageValue(PNG),
        });
        expect(result).toEqual({ image: null, options: { opacity: 62, blur: 0, dim: 45, fit: "cover" } });
    });

    it("reports a full storage when writing the image", () => {
        const storage = new MemoryStorage();
        storage.quota = 50;
        const store = new FrontEndStore(storage);
        expect(store.writeBackgroundImage({ dataUrl: PNG + "A".repeat(100), fileName: "a" })).toBe(false);
        expect(store.writeBackgroundImage({ dataUrl: "data:text/plain;base64,xxxxxxxxxxxxxxxxxxxx", fileName: "a" }))
            .toBe(false);
        storage.quota = Infinity;
        expect(store.writeBackgroundImage({ dataUrl: PNG, fileName: "y".repeat(170) })).toBe(true);
        expect(JSON.parse(storage.getItem(STORE_KEYS.backgroundImage)!).fileName).toBe("y".repeat(160));
    });

    it("stores normalised options", () => {
        const storage = new MemoryStorage();
        new FrontEndStore(storage).writeBackgroundOptions({ opacity: 500, blur: "2", dim: 10, fit: "x" });
        expect(JSON.parse(storage.getItem(STORE_KEYS.backgroundOptions)!))
            .toEqual({ opacity: 100, blur: 2, dim: 10, fit: "cover" });
    });
});

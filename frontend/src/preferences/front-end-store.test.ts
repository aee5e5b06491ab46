import { describe, expect, it } from "vitest";
import { FrontEndStore, STORE_KEYS } from "./front-end-store";
import { MemoryStorage, THROWING_STORAGE } from "./memory-storage";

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
        const store = new FrontEndStore(THROWING_STORAGE);
        expect(store.readTheme()).toBe("dark");
        expect(store.readWidth(STORE_KEYS.sidebarWidth)).toBeNull();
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

import { beforeEach, describe, expect, it, vi } from "vitest";

const calls: string[] = [];
let refuse = false;
vi.mock("../bridge/command-client", () => ({
    setWindowTheme: (theme: string) => {
        calls.push(`set_theme ${theme}`);
        return refuse ? Promise.reject("no window") : Promise.resolve();
    },
    setAppIcon: (mood: string) => {
        calls.push(`set_app_icon ${mood}`);
        return refuse ? Promise.reject("unknown RIZ Ivevi icon: x") : Promise.resolve();
    },
}));

const storage = new Map<string, string>();
const root = { attributes: new Map<string, string>(), style: { colorScheme: "" } };
const meta = { content: "#0a0d13", setAttribute: (_: string, value: string) => (meta.content = value) };
Object.assign(globalThis, {
    localStorage: {
        getItem: (key: string) => storage.get(key) ?? null,
        setItem: (key: string, value: string) => storage.set(key, value),
        removeItem: (key: string) => storage.delete(key),
    },
    document: {
        documentElement: { ...root, setAttribute: (name: string, value: string) => root.attributes.set(name, value), style: root.style },
        querySelector: (css: string) => (css === 'meta[name="theme-color"]' ? meta : null),
    },
});

const { applyAppIcon, applyTheme } = await import("./appearance");

describe("applyTheme", () => {
    beforeEach(() => {
        calls.length = 0;
        refuse = false;
    });

    it.each([
        ["light", "#f3f6fa"],
        ["dark", "#0a0d13"],
    ] as const)("%s sets the root, the theme colour, the stored value and the window", async (theme, colour) => {
        applyTheme(theme);
        expect(root.attributes.get("data-theme")).toBe(theme);
        expect(root.style.colorScheme).toBe(theme);
        expect(meta.content).toBe(colour);
        expect(storage.get("vaxel.theme")).toBe(theme);
        expect(calls).toEqual([`set_theme ${theme}`]);
    });

    it("keeps the page's theme when the window refuses", async () => {
        refuse = true;
        const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
        applyTheme("light");
        await new Promise((resolve) => setTimeout(resolve, 0));
        expect(root.attributes.get("data-theme")).toBe("light");
        expect(warn).not.toHaveBeenCalled();
        warn.mockRestore();
    });
});

describe("applyAppIcon", () => {
    it("stores the face and warns on the console when the window refuses it", async () => {
        refuse = true;
        const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
        applyAppIcon("wow");
        await new Promise((resolve) => setTimeout(resolve, 0));
        expect(storage.get("vaxel.defaultAppIcon")).toBe("wow");
        expect(warn).toHaveBeenCalledWith("[vaxel-ssh] failed to apply default window icon", "unknown RIZ Ivevi icon: x");
        warn.mockRestore();
    });
});

import { describe, expect, it } from "vitest";
import { customPreferenceFrom, normalizePalettePreference, resolveTerminalPalette } from "./palette-preference";
import { TERMINAL_COLOR_KEYS, TERMINAL_PALETTE_PRESETS, findPreset, type TerminalColors } from "./terminal-colors";
import { buildTerminalTheme } from "./terminal-theme";

const nord = findPreset("nord")!;
const colors: TerminalColors = { ...nord.colors };

describe("presets", () => {
    it("hold 17 palettes of 20 valid colours with unique ids", () => {
        expect(TERMINAL_PALETTE_PRESETS).toHaveLength(17);
        expect(new Set(TERMINAL_PALETTE_PRESETS.map((p) => p.id)).size).toBe(17);
        for (const preset of TERMINAL_PALETTE_PRESETS) {
            for (const key of TERMINAL_COLOR_KEYS) expect(preset.colors[key]).toMatch(/^#[0-9a-f]{6}$/);
        }
        expect(TERMINAL_PALETTE_PRESETS.filter((p) => p.id.startsWith("guofeng-"))).toHaveLength(6);
    });
});

describe("normalizePalettePreference", () => {
    it.each<[string, unknown, unknown]>([
        ["missing", null, { mode: "auto" }],
        ["empty text", "", { mode: "auto" }],
        ["broken JSON", "{mode", { mode: "auto" }],
        ["array", "[]", { mode: "auto" }],
        ["auto", '{"mode":"auto"}', { mode: "auto" }],
        ["known preset", '{"mode":"preset","presetId":"nord"}', { mode: "preset", presetId: "nord" }],
        ["unknown preset", '{"mode":"preset","presetId":"nope"}', { mode: "auto" }],
        ["preset id not a text", { mode: "preset", presetId: 3 }, { mode: "auto" }],
        ["custom", { mode: "custom", colors }, { mode: "custom", colors }],
        ["custom in upper case", { mode: "custom", colors: { ...colors, red: "#ABCDEF" } },
            { mode: "custom", colors: { ...colors, red: "#ABCDEF" } }],
        ["custom with a three-digit colour", { mode: "custom", colors: { ...colors, red: "#abc" } }, { mode: "auto" }],
        ["custom missing a colour", { mode: "custom", colors: { ...colors, brightWhite: undefined } }, { mode: "auto" }],
        ["custom colours not an object", { mode: "custom", colors: "x" }, { mode: "auto" }],
        ["unknown mode", { mode: "neon" }, { mode: "auto" }],
    ])("%s", (_name, raw, expected) => {
        expect(normalizePalettePreference(raw)).toEqual(expected);
    });

    it("carries extra colour members along and copies the colours", () => {
        const stored = { mode: "custom", colors: { ...colors, extra: "kept" } };
        const result = normalizePalettePreference(JSON.stringify(stored));
        expect(result).toEqual(stored);
    });
});

describe("resolveTerminalPalette", () => {
    it.each<[string, Parameters<typeof resolveTerminalPalette>[0], "dark" | "light", string]>([
        ["auto dark", { mode: "auto" }, "dark", "vaxel-dark"],
        ["auto light", { mode: "auto" }, "light", "vaxel-light"],
        ["preset", { mode: "preset", presetId: "dracula" }, "light", "dracula"],
        ["vanished preset", { mode: "preset", presetId: "gone" }, "light", "vaxel-light"],
        ["custom", { mode: "custom", colors }, "dark", "custom"],
    ])("%s", (_name, preference, theme, id) => {
        expect(resolveTerminalPalette(preference, theme).id).toBe(id);
    });

    it("starts a custom palette from Nord with Nord's colours, named 自定义配色", () => {
        const custom = customPreferenceFrom(nord);
        const palette = resolveTerminalPalette(custom, "dark");
        expect(palette.name).toBe("自定义配色");
        expect(palette.colors).toEqual(nord.colors);
    });
});

describe("buildTerminalTheme", () => {
    it("uses the opaque background at alpha 1", () => {
        const theme = buildTerminalTheme(nord);
        expect(theme.background).toBe("#2e3440");
        expect(theme.cursorAccent).toBe("#2e3440");
        expect(theme.foreground).toBe("#d8dee9");
        expect(theme.cursor).toBe("#88c0d0");
        expect(theme.brightWhite).toBe("#eceff4");
        expect(theme.selectionBackground).toBe("rgba(136, 192, 208, 0.32)");
        expect(theme.selectionInactiveBackground).toBe("rgba(136, 192, 208, 0.15)");
    });

    it("draws the background translucent below alpha 1 but keeps the cursor accent opaque", () => {
        const theme = buildTerminalTheme(nord, 0.78);
        expect(theme.background).toBe("rgba(46, 52, 64, 0.78)");
        expect(theme.cursorAccent).toBe("#2e3440");
    });
});

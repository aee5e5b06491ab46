// Reading the stored palette choice and resolving the palette in force.
import {
    TERMINAL_COLOR_KEYS,
    findPreset,
    isHexColor,
    type TerminalColors,
    type TerminalPalette,
    type TerminalPalettePreference,
} from "./terminal-colors";

function isPlainObject(value: unknown): value is Record<string, unknown> {
    return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * Normalises a stored palette preference: either the stored text or an already parsed value.
 * A rejected value is never partly used; it falls back to mode "auto".
 */
export function normalizePalettePreference(raw: unknown): TerminalPalettePreference {
    try {
        const value = typeof raw === "string" ? (raw === "" ? null : JSON.parse(raw)) : raw;
        if (!isPlainObject(value)) return { mode: "auto" };
        if (value.mode === "preset") {
            const presetId = value.presetId;
            if (typeof presetId === "string" && findPreset(presetId)) {
                return { mode: "preset", presetId };
            }
            return { mode: "auto" };
        }
        if (value.mode === "custom") {
            const colors = value.colors;
            if (!isPlainObject(colors)) return { mode: "auto" };
            if (!TERMINAL_COLOR_KEYS.every((key) => isHexColor(colors[key]))) return { mode: "auto" };
            // Extra members are carried along untouched.
            return { mode: "custom", colors: { ...colors } as TerminalColors };
        }
        return { mode: "auto" };
    } catch {
        return { mode: "auto" };
    }
}

export type PaletteAppTheme = "dark" | "light";

export const CUSTOM_PALETTE_ID = "custom";
export const CUSTOM_PALETTE_NAME = "自定义配色";

export function resolveTerminalPalette(
    preference: TerminalPalettePreference,
    appTheme: PaletteAppTheme,
): TerminalPalette {
    if (preference.mode === "preset") {
        const preset = findPreset(preference.presetId);
        if (preset) return preset;
    } else if (preference.mode === "custom") {
        return { id: CUSTOM_PALETTE_ID, name: CUSTOM_PALETTE_NAME, colors: { ...preference.colors } };
    }
    return findPreset(appTheme === "light" ? "vaxel-light" : "vaxel-dark")!;
}

/** Starts a custom preference from the colours of the palette in force. */
export function customPreferenceFrom(palette: TerminalPalette): TerminalPalettePreference {
    const colors = {} as TerminalColors;
    for (const key of TERMINAL_COLOR_KEYS) colors[key] = palette.colors[key];
    return { mode: "custom", colors };
}

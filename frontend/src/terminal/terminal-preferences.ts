// The terminal's display preferences (palette and highlight rules) in the front end's store.
import { STORE_KEYS, type FrontEndStore } from "../preferences/front-end-store";
import { HIGHLIGHT_RULES_VERSION, normalizeHighlightRules, type HighlightRule } from "./highlight-rules";
import { normalizePalettePreference } from "./palette-preference";
import type { TerminalPalettePreference } from "./terminal-colors";

export function readPalettePreference(store: FrontEndStore): TerminalPalettePreference {
    try {
        return normalizePalettePreference(store.get(STORE_KEYS.palettePreference));
    } catch {
        return { mode: "auto" };
    }
}

export function writePalettePreference(store: FrontEndStore, preference: TerminalPalettePreference): void {
    store.set(STORE_KEYS.palettePreference, JSON.stringify(preference));
}

/** Reads the rules; data from before the version key switches the built-in rules on once. */
export function readHighlightRules(store: FrontEndStore, now: number = Date.now()): HighlightRule[] {
    const raw = store.get(STORE_KEYS.highlightRules);
    const version = store.get(STORE_KEYS.highlightRulesVersion);
    const rules = normalizeHighlightRules(raw, version, now);
    if (version !== HIGHLIGHT_RULES_VERSION) store.set(STORE_KEYS.highlightRulesVersion, HIGHLIGHT_RULES_VERSION);
    return rules;
}

export function writeHighlightRules(store: FrontEndStore, rules: readonly HighlightRule[]): void {
    store.set(STORE_KEYS.highlightRules, JSON.stringify(rules));
    store.set(STORE_KEYS.highlightRulesVersion, HIGHLIGHT_RULES_VERSION);
}

// The terminal's palette and highlight rules as AppRoot state, written back to the store on change.
import { useEffect, useState } from "react";
import type { AppTheme, FrontEndStore } from "../preferences/front-end-store";
import type { HighlightRule } from "./highlight-rules";
import { resolveTerminalPalette } from "./palette-preference";
import type { TerminalPalette, TerminalPalettePreference } from "./terminal-colors";
import {
    readHighlightRules,
    readPalettePreference,
    writeHighlightRules,
    writePalettePreference,
} from "./terminal-preferences";

export interface TerminalPreferences {
    palettePreference: TerminalPalettePreference;
    setPalettePreference: (preference: TerminalPalettePreference) => void;
    /** The palette in force: the preference resolved against the application theme. */
    terminalPalette: TerminalPalette;
    highlightRules: HighlightRule[];
    setHighlightRules: (rules: HighlightRule[]) => void;
}

export function useTerminalPreferences(store: FrontEndStore, theme: AppTheme): TerminalPreferences {
    const [palettePreference, setPalettePreference] = useState<TerminalPalettePreference>(() =>
        readPalettePreference(store),
    );
    const [highlightRules, setHighlightRules] = useState<HighlightRule[]>(() => readHighlightRules(store));
    useEffect(() => writePalettePreference(store, palettePreference), [store, palettePreference]);
    useEffect(() => writeHighlightRules(store, highlightRules), [store, highlightRules]);
    return {
        palettePreference,
        setPalettePreference,
        terminalPalette: resolveTerminalPalette(palettePreference, theme),
        highlightRules,
        setHighlightRules,
    };
}

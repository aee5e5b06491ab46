// Public surface of the terminal feature.
export { TerminalView, type TerminalSessionRecord, type TerminalViewProps } from "./terminal-view";
export { SessionGroup, type SessionGroupInfo, type SessionGroupProps } from "./session-group";
export { HostKeyPrompt, type HostKeyPromptProps, type HostKeyRequest } from "./host-key-prompt";
export { PaneResizeHandle, type PaneResizeHandleProps } from "./pane-resize-handle";
export { SessionStatusFace, SESSION_STATUS_LABELS, statusLabel, type SessionStatus } from "./session-status";
export { TerminalPaletteModal, type TerminalPaletteModalProps } from "./terminal-palette-modal";
export { HighlightRulesEditor } from "./highlight-rules-editor";
export { HighlightOverlay } from "./highlight-overlay";
export { HighlightMatcher, validateRule, resolveRuleColor } from "./highlight-matcher";
export {
    BUILTIN_HIGHLIGHT_RULES,
    HIGHLIGHT_RULES_VERSION,
    normalizeHighlightRules,
    newRuleId,
    type HighlightRule,
} from "./highlight-rules";
export {
    normalizePalettePreference,
    resolveTerminalPalette,
    customPreferenceFrom,
    AUTO_PALETTE_PREFERENCE,
} from "./palette-preference";
export {
    TERMINAL_COLOR_KEYS,
    TERMINAL_COLOR_LABELS,
    TERMINAL_PALETTE_PRESETS,
    findPreset,
    GUOFENG_GROUP_TITLE,
    FIRST_GUOFENG_PRESET_ID,
    type TerminalColors,
    type TerminalPalette,
    type TerminalPalettePreference,
} from "./terminal-colors";
export { useTerminalPreferences, type TerminalPreferences } from "./use-terminal-preferences";
export { buildTerminalTheme } from "./terminal-theme";
export { TerminalOutputRegistry, registerTerminalOutput, readTerminalOutput } from "./terminal-output-registry";
export { Osc7PathParser, parseOsc7Path, cleanTerminalText } from "./terminal-text";

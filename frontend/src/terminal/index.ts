// Public surface of the terminal feature.
export { SessionGroup } from "./session-group";
export { HostKeyPrompt } from "./host-key-prompt";
export { PaneResizeHandle } from "./pane-resize-handle";
export { SessionStatusFace, type SessionStatus } from "./session-status";
export { TerminalPaletteModal } from "./terminal-palette-modal";
export {
    TERMINAL_PALETTE_PRESETS,
    GUOFENG_GROUP_TITLE,
    FIRST_GUOFENG_PRESET_ID,
    findPreset,
    type TerminalPalette,
    type TerminalPalettePreference,
} from "./terminal-colors";
export { useTerminalPreferences } from "./use-terminal-preferences";
export { readTerminalOutput } from "./terminal-output-registry";

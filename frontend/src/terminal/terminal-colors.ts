// Terminal colour types and the built-in palettes offered to the user.

export const TERMINAL_COLOR_KEYS = [
    "background",
    "foreground",
    "cursor",
    "selection",
    "black",
    "red",
    "green",
    "yellow",
    "blue",
    "magenta",
    "cyan",
    "white",
    "brightBlack",
    "brightRed",
    "brightGreen",
    "brightYellow",
    "brightBlue",
    "brightMagenta",
    "brightCyan",
    "brightWhite",
] as const;

export type TerminalColorKey = (typeof TERMINAL_COLOR_KEYS)[number];
export type TerminalColors = Record<TerminalColorKey, string>;

export const ANSI_COLOR_KEYS = TERMINAL_COLOR_KEYS.slice(4) as readonly AnsiColorKey[];
export type AnsiColorKey = Exclude<TerminalColorKey, "background" | "foreground" | "cursor" | "selection">;

export const TERMINAL_COLOR_LABELS: Record<TerminalColorKey, string> = {
    background: "背景色",
    foreground: "前景色",
    cursor: "光标",
    selection: "选区",
    black: "黑",
    red: "红",
    green: "绿",
    yellow: "黄",
    blue: "蓝",
    magenta: "品红",
    cyan: "青",
    white: "白",
    brightBlack: "亮黑",
    brightRed: "亮红",
    brightGreen: "亮绿",
    brightYellow: "亮黄",
    brightBlue: "亮蓝",
    brightMagenta: "亮品红",
    brightCyan: "亮青",
    brightWhite: "亮白",
};

export const TERMINAL_COLOR_GROUPS: ReadonlyArray<{ title: string; keys: readonly TerminalColorKey[] }> = [
    { title: "基础颜色", keys: TERMINAL_COLOR_KEYS.slice(0, 4) },
    { title: "标准 ANSI 色", keys: TERMINAL_COLOR_KEYS.slice(4, 12) },
    { title: "高亮 ANSI 色", keys: TERMINAL_COLOR_KEYS.slice(12) },
];

export interface TerminalPalette {
    id: string;
    name: string;
    colors: TerminalColors;
}

export type TerminalPalettePreference =
    | { mode: "auto" }
    | { mode: "preset"; presetId: string }
    | { mode: "custom"; colors: TerminalColors };

export const GUOFENG_GROUP_TITLE = "国风色主题 · 六种中国色";

const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;

export function isHexColor(value: unknown): value is string {
    return typeof value === "string" && HEX_COLOR.test(value);
}

export function isAnsiColorKey(value: unknown): value is AnsiColorKey {
    return typeof value === "string" && (ANSI_COLOR_KEYS as readonly string[]).includes(value);
}

function palette(id: string, name: string, values: string): TerminalPalette {
    const list = values.trim().split(/\s+/);
    const colors = {} as TerminalColors;
    TERMINAL_COLOR_KEYS.forEach((key, index) => {
        colors[key] = list[index];
    });
    return { id, name, colors };
}

export const TERMINAL_PALETTE_PRESETS: readonly TerminalPalette[] = [
    palette("vaxel-dark", "Vaxel 极光", "#0a0e15 #d5e0eb #5eead4 #5eead4 #1b2430 #ff6b81 #5eead4 #f6c177 #82aaff #c792ea #7fdbca #c8d3e0 #56667a #ff8a9b #7ff5df #ffd591 #9ab8ff #dbb0ff #9ceee4 #f5fbff"),
    palette("vaxel-light", "Vaxel 晨光", "#f8fafc #1f2a37 #0f766e #0d9488 #1f2937 #c0262d #15803d #a16207 #1d4ed8 #7e22ce #0e7490 #64748b #6b7280 #dc2626 #16a34a #ca8a04 #2563eb #9333ea #0891b2 #334155"),
    palette("tokyo-night", "Tokyo Night", "#1a1b26 #c0caf5 #7aa2f7 #7aa2f7 #15161e #f7768e #9ece6a #e0af68 #7aa2f7 #bb9af7 #7dcfff #a9b1d6 #414868 #ff899d #b9f27c #ffc777 #8da8ff #c7a9ff #0db9d7 #ffffff"),
    palette("dracula", "Dracula", "#282a36 #f8f8f2 #ff79c6 #bd93f9 #21222c #ff5555 #50fa7b #f1fa8c #bd93f9 #ff79c6 #8be9fd #f8f8f2 #6272a4 #ff6e6e #69ff94 #ffffa5 #d6acff #ff92df #a4ffff #ffffff"),
    palette("nord", "Nord", "#2e3440 #d8dee9 #88c0d0 #88c0d0 #3b4252 #bf616a #a3be8c #ebcb8b #81a1c1 #b48ead #88c0d0 #e5e9f0 #4c566a #cf878f #b1cc9a #f0d59d #8fadd0 #c59cbe #8fbcbb #eceff4"),
    palette("gruvbox", "Gruvbox", "#282828 #ebdbb2 #fe8019 #d79921 #282828 #fb4934 #b8bb26 #fabd2f #83a598 #d3869b #8ec07c #ebdbb2 #928374 #ff6a55 #d4d743 #ffd148 #a4c9b9 #e8a1b8 #a8dca0 #fbf1c7"),
    palette("one-dark", "One Dark", "#282c34 #abb2bf #61afef #3e4451 #282c34 #e06c75 #98c379 #e5c07b #61afef #c678dd #56b6c2 #abb2bf #5c6370 #ff7b86 #a8d68a #f0cf8d #73bcff #d39bef #66c7d2 #ffffff"),
    palette("solarized-dark", "Solarized Dark", "#002b36 #93a1a1 #93a1a1 #586e75 #073642 #dc322f #859900 #b58900 #268bd2 #d33682 #2aa198 #eee8d5 #586e75 #cb4b16 #859900 #b58900 #268bd2 #6c71c4 #2aa198 #fdf6e3"),
    palette("solarized-light", "Solarized Light", "#fdf6e3 #657b83 #586e75 #93a1a1 #073642 #dc322f #859900 #b58900 #268bd2 #d33682 #2aa198 #eee8d5 #586e75 #cb4b16 #859900 #b58900 #268bd2 #6c71c4 #2aa198 #fdf6e3"),
    palette("github-light", "GitHub Light", "#ffffff #24292f #0969da #b6e3ff #24292f #cf222e #116329 #9a6700 #0969da #8250df #1b7c83 #6e7781 #57606a #a40e26 #1a7f37 #633c01 #218bff #a475f9 #3192aa #8c959f"),
    palette("synthwave", "Synthwave '84", "#1a103c #f0e6ff #ff7edb #ff7edb #241b4a #ff5f7e #72f1b8 #fede5d #6d77ff #ff7edb #36f9f6 #d6d2e8 #6e5d9b #ff8a9a #9dffcd #fff59d #9aa0ff #ff9be5 #7dfffa #ffffff"),
    palette("guofeng-ouhe", "国风 · 藕荷", "#17131f #eadfe8 #d6a9db #8f6aa3 #2a2234 #e67889 #8ecbb8 #e5bc7a #8fa8d8 #d2a5db #8fcac8 #d8cbd9 #7a6a85 #ff98a8 #aee9d3 #f7d69a #aec4f1 #ebc7f3 #b0e8e4 #fff8ff"),
    palette("guofeng-qingdai", "国风 · 青黛", "#101722 #d8e2eb #8ba7ca #35516f #1b2531 #e37683 #8dc9b2 #d8b77c #7fa4d6 #b6a5d7 #88bfd2 #c6d4e0 #617891 #ff98a2 #aee5d1 #f2d49d #a7c5f2 #d5c5ef #abdfec #f6fbff"),
    palette("guofeng-zhuqing", "国风 · 竹青", "#0f1916 #d9e8dd #8ac9aa #2f5a49 #182622 #e27e76 #7bc5a0 #d5bf7c #8cb4c8 #bfa8cd #80cdc0 #c7dace #5e8173 #ff9f97 #9de7bf #f1dba2 #a9d3e5 #ddc6e8 #a6ede1 #f4fff8"),
    palette("guofeng-tenghuang", "国风 · 藤黄", "#1b1710 #f0e4c8 #e6b85c #6b5526 #2b2417 #e47a63 #a9c48a #e6b85c #9eb2cc #cba0a4 #9bd1c5 #ddd0b7 #847150 #ff9d83 #c7e1a7 #ffdf92 #bdd1ed #e8c2c7 #bceddf #fff8e4"),
    palette("guofeng-tanse", "国风 · 檀色", "#1a1310 #eadad0 #d3a182 #6a4739 #2b201b #e27e6f #a9c395 #d7b37d #9aafc1 #cba4b3 #96c7bf #d7c4b9 #82695b #ff9e90 #c7dfb0 #f1ce9a #bbcfe3 #e5bfcc #b4e3db #fff6ef"),
    palette("guofeng-zhusha", "国风 · 朱砂", "#1b1114 #f0dedc #e25a43 #713530 #2b1c20 #e25a43 #9fc590 #ddb06d #9aaec6 #c99aa6 #8fc7bd #d9c7c4 #845f60 #ff836d #bde2b1 #f6cf94 #bccbe2 #e7bac4 #ade4d9 #fff4ef"),
];

export function findPreset(id: string): TerminalPalette | undefined {
    return TERMINAL_PALETTE_PRESETS.find((preset) => preset.id === id);
}

/** The id of the first "guofeng-" preset, before which lists show the group heading. */
export const FIRST_GUOFENG_PRESET_ID =
    TERMINAL_PALETTE_PRESETS.find((preset) => preset.id.startsWith("guofeng-"))?.id ?? "";

// The emulator theme built from a terminal palette.
import type { ITheme } from "@xterm/xterm";
import type { TerminalPalette } from "./terminal-colors";

function channels(hex: string): [number, number, number] {
    const value = hex.replace("#", "");
    return [0, 2, 4].map((offset) => parseInt(value.slice(offset, offset + 2), 16)) as [
        number,
        number,
        number,
    ];
}

export function rgba(hex: string, alpha: number): string {
    const [r, g, b] = channels(hex);
    return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}

export function buildTerminalTheme(palette: TerminalPalette, backgroundAlpha = 1): ITheme {
    const c = palette.colors;
    return {
        background: backgroundAlpha < 1 ? rgba(c.background, backgroundAlpha) : c.background,
        foreground: c.foreground,
        cursor: c.cursor,
        cursorAccent: c.background,
        selectionBackground: rgba(c.selection, 0.32),
        selectionInactiveBackground: rgba(c.selection, 0.15),
        black: c.black,
        red: c.red,
        green: c.green,
        yellow: c.yellow,
        blue: c.blue,
        magenta: c.magenta,
        cyan: c.cyan,
        white: c.white,
        brightBlack: c.brightBlack,
        brightRed: c.brightRed,
        brightGreen: c.brightGreen,
        brightYellow: c.brightYellow,
        brightBlue: c.brightBlue,
        brightMagenta: c.brightMagenta,
        brightCyan: c.brightCyan,
        brightWhite: c.brightWhite,
    };
}

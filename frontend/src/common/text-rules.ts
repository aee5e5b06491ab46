// Shared text rules: Unicode White_Space trimming and code-point helpers.

const WHITE_SPACE_CLASS =
    "\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000";

export const WHITE_SPACE_CHAR = new RegExp(`[${WHITE_SPACE_CLASS}]`);
const EDGES = new RegExp(`^[${WHITE_SPACE_CLASS}]+|[${WHITE_SPACE_CLASS}]+$`, "g");

/** Removes Unicode White_Space characters at both ends (String.trim also strips U+FEFF). */
export function trimText(text: string): string {
    return text.replace(EDGES, "");
}

export function hasWhiteSpace(text: string): boolean {
    return WHITE_SPACE_CHAR.test(text);
}

export function isWhiteSpaceChar(ch: string): boolean {
    return WHITE_SPACE_CHAR.test(ch);
}

/** Cuts a text to its first `max` code points. */
export function cutCodePoints(text: string, max: number): string {
    const chars = Array.from(text);
    return chars.length > max ? chars.slice(0, max).join("") : text;
}

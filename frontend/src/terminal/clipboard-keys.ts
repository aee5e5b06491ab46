// The copy and paste keys of the terminal view.

export type ClipboardAction = "copy" | "paste";

export interface KeyChord {
    key: string;
    ctrlKey: boolean;
    shiftKey: boolean;
    altKey: boolean;
    metaKey: boolean;
}

/** Which copy or paste key this is, if any (keys with other modifiers are left alone). */
export function clipboardAction(event: KeyChord, hasSelection: boolean): ClipboardAction | null {
    if (event.altKey || event.metaKey) return null;
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if (event.ctrlKey && event.shiftKey) {
        if (key === "c") return "copy";
        if (key === "v") return "paste";
        return null;
    }
    if (event.ctrlKey && key === "c") return hasSelection ? "copy" : null;
    if (event.ctrlKey && key === "Insert") return "copy";
    if (event.shiftKey && !event.ctrlKey && key === "Insert") return "paste";
    return null;
}

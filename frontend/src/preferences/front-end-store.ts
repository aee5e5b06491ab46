// Display preferences kept in the web view's local storage. Every read and write is guarded:
// a missing, full or throwing storage never stops the application. A feature whose values need
// its own rules (the terminal's palette and highlight rules) reads and writes them through
// get/set with a key listed here, so every key stays in one list.
import { APP_ICON_MOODS, type AppIconMood } from "../bridge/bridge-types";
import { cutCodePoints, trimText } from "../common/text-rules";

export const STORE_KEYS = {
    theme: "vaxel.theme",
    defaultAppIcon: "vaxel.defaultAppIcon",
    palettePreference: "vaxel.terminalPalettePreference",
    highlightRules: "vaxel.terminalHighlightRules",
    highlightRulesVersion: "vaxel.terminalHighlightRulesVersion",
    backgroundImage: "vaxel.appBackground.image.v1",
    backgroundOptions: "vaxel.appBackground.options.v1",
    sidebarWidth: "vaxel.sidebarWidth.v1",
    filePanelWidth: "vaxel.filePanelWidth.v1",
    filePanelOpen: "vaxel.filePanelOpen",
    filePanelFollow: "vaxel.filePanelFollow",
    sshViewMode: "vaxel.sshViewMode",
    collapsedFolders: "vaxel.collapsedFolders",
} as const;

export type AppTheme = "dark" | "light";
export type SshViewMode = "cards" | "list";
export type StoreKey = (typeof STORE_KEYS)[keyof typeof STORE_KEYS];
export type WidthKey = typeof STORE_KEYS.sidebarWidth | typeof STORE_KEYS.filePanelWidth;

export interface AppBackgroundImage {
    dataUrl: string;
    fileName: string;
}

export interface AppBackgroundOptions {
    opacity: number;
    blur: number;
    dim: number;
    fit: "cover" | "contain";
}

export const DEFAULT_BACKGROUND_OPTIONS: AppBackgroundOptions = Object.freeze({
    opacity: 62,
    blur: 0,
    dim: 45,
    fit: "cover",
});

export interface KeyValueStorage {
    getItem(key: string): string | null;
    setItem(key: string, value: string): void;
    removeItem(key: string): void;
}

const IMAGE_DATA_URL = /^data:image\/(?:png|jpeg|webp|gif|bmp|avif);base64,/;

export function isStorableImageDataUrl(value: unknown): value is string {
    return typeof value === "string" && value.length > 30 && IMAGE_DATA_URL.test(value);
}

export function backgroundFileName(value: unknown): string {
    if (typeof value !== "string") return "本地图片";
    const trimmed = trimText(value);
    return trimmed === "" ? "本地图片" : cutCodePoints(trimmed, 160);
}

function rangeValue(raw: unknown, min: number, max: number, fallback: number): number {
    const number = Number(raw === null ? 0 : raw);
    if (!Number.isFinite(number)) return fallback;
    return Math.min(max, Math.max(min, Math.round(number)));
}

/** Ranges and defaults of the background options; throws for a value that is not an object. */
export function normalizeBackgroundOptions(raw: unknown): AppBackgroundOptions {
    const value = raw as Record<string, unknown>;
    return {
        opacity: rangeValue(value.opacity, 10, 100, DEFAULT_BACKGROUND_OPTIONS.opacity),
        blur: rangeValue(value.blur, 0, 24, DEFAULT_BACKGROUND_OPTIONS.blur),
        dim: rangeValue(value.dim, 0, 85, DEFAULT_BACKGROUND_OPTIONS.dim),
        fit: value.fit === "contain" ? "contain" : "cover",
    };
}

/** Finds the page's local storage without letting a throwing getter escape. */
export function browserStorage(): KeyValueStorage | null {
    try {
        return (globalThis as { localStorage?: KeyValueStorage }).localStorage ?? null;
    } catch {
        return null;
    }
}

export class FrontEndStore {
    constructor(private readonly storage: KeyValueStorage | null = browserStorage()) {}

    get(key: StoreKey): string | null {
        try {
            return this.storage ? this.storage.getItem(key) : null;
        } catch {
            return null;
        }
    }

    /** Reports whether the value was stored (a full storage is a failure). */
    set(key: StoreKey, value: string): boolean {
        try {
            if (!this.storage) return false;
            this.storage.setItem(key, value);
            return true;
        } catch {
            return false;
        }
    }

    remove(key: StoreKey): void {
        try {
            this.storage?.removeItem(key);
        } catch {
            // The value simply stays; nothing else depends on it.
        }
    }

    readTheme(): AppTheme {
        return this.get(STORE_KEYS.theme) === "light" ? "light" : "dark";
    }
    writeTheme(theme: AppTheme): void {
        this.set(STORE_KEYS.theme, theme);
    }

    readAppIcon(): AppIconMood {
        const stored = this.get(STORE_KEYS.defaultAppIcon);
        return (APP_ICON_MOODS as readonly string[]).includes(stored ?? "")
            ? (stored as AppIconMood)
            : "love";
    }
    writeAppIcon(mood: AppIconMood): void {
        this.set(STORE_KEYS.defaultAppIcon, mood);
    }

    /** Options first, then the image; a failure leaves the rest at its default. */
    readBackground(): { image: AppBackgroundImage | null; options: AppBackgroundOptions } {
        let options: AppBackgroundOptions = { ...DEFAULT_BACKGROUND_OPTIONS };
        let image: AppBackgroundImage | null = null;
        try {
            const storedOptions = this.get(STORE_KEYS.backgroundOptions);
            if (storedOptions !== null) options = normalizeBackgroundOptions(JSON.parse(storedOptions));
            const storedImage = this.get(STORE_KEYS.backgroundImage);
            if (storedImage !== null) {
                const parsed = JSON.parse(storedImage) as Record<string, unknown>;
                if (isStorableImageDataUrl(parsed.dataUrl)) {
                    image = { dataUrl: parsed.dataUrl, fileName: backgroundFileName(parsed.fileName) };
                }
            }
        } catch {
            // What was read before the failure stays.
        }
        return { image, options };
    }
    writeBackgroundOptions(options: unknown): AppBackgroundOptions {
        let normal: AppBackgroundOptions;
        try {
            normal = normalizeBackgroundOptions(options);
        } catch {
            normal = { ...DEFAULT_BACKGROUND_OPTIONS };
        }
        this.set(STORE_KEYS.backgroundOptions, JSON.stringify(normal));
        return normal;
    }
    /** Reports whether the image was stored (a full storage is a failure). */
    writeBackgroundImage(image: { dataUrl: string; fileName: unknown }): boolean {
        if (!isStorableImageDataUrl(image.dataUrl)) return false;
        const fileName = typeof image.fileName === "string" ? cutCodePoints(image.fileName, 160) : "";
        return this.set(
            STORE_KEYS.backgroundImage,
            JSON.stringify({ dataUrl: image.dataUrl, fileName }),
        );
    }
    removeBackgroundImage(): void {
        this.remove(STORE_KEYS.backgroundImage);
    }

    readWidth(key: WidthKey): number | null {
        const stored = this.get(key);
        if (stored === null || trimText(stored) === "") return null;
        const value = Number(stored);
        return Number.isFinite(value) && value > 0 ? value : null;
    }
    writeWidth(key: WidthKey, width: number): void {
        this.set(key, String(Math.round(width)));
    }
    removeWidth(key: WidthKey): void {
        this.remove(key);
    }

    readFilePanelOpen(): boolean {
        return this.get(STORE_KEYS.filePanelOpen) !== "false";
    }
    writeFilePanelOpen(open: boolean): void {
        this.set(STORE_KEYS.filePanelOpen, String(open));
    }
    readFilePanelFollow(): boolean {
        return this.get(STORE_KEYS.filePanelFollow) !== "false";
    }
    writeFilePanelFollow(follow: boolean): void {
        this.set(STORE_KEYS.filePanelFollow, String(follow));
    }

    readViewMode(): SshViewMode {
        return this.get(STORE_KEYS.sshViewMode) === "list" ? "list" : "cards";
    }
    writeViewMode(mode: SshViewMode): void {
        this.set(STORE_KEYS.sshViewMode, mode);
    }

    readCollapsedFolders(): Set<string> {
        try {
            const parsed: unknown = JSON.parse(this.get(STORE_KEYS.collapsedFolders) ?? "[]");
            if (!Array.isArray(parsed)) return new Set();
            return new Set(parsed.filter((id): id is string => typeof id === "string"));
        } catch {
            return new Set();
        }
    }
    writeCollapsedFolders(ids: Iterable<string>): void {
        this.set(STORE_KEYS.collapsedFolders, JSON.stringify([...ids]));
    }
}

let shared: FrontEndStore | null = null;

/** The store over the page's local storage. */
export function frontEndStore(): FrontEndStore {
    shared ??= new FrontEndStore();
    return shared;
}

// The global background image: the safety test for showing a stored image, the downscaler that
// re-encodes a chosen picture before it is stored, and the chooser's steps.
import {
    DEFAULT_BACKGROUND_OPTIONS,
    backgroundFileName,
    isStorableImageDataUrl,
    normalizeBackgroundOptions,
    type AppBackgroundImage,
    type AppBackgroundOptions,
} from "../preferences/front-end-store";

/** The global background image with its options, as the app root holds it and the settings show it. */
export interface BackgroundControls {
    background: AppBackgroundImage | null;
    backgroundOptions: AppBackgroundOptions;
    backgroundBusy: boolean;
    onChooseBackground: () => void;
    onClearBackground: () => void;
    onUpdateBackgroundOptions: (change: Partial<AppBackgroundOptions>) => void;
}

export const MAX_BACKGROUND_SIDE = 2400;
export const BACKGROUND_QUALITY = 0.86;

export const BACKGROUND_TEXTS = {
    badFormat: "无法识别所选图片格式，请选择 PNG / JPG / WebP / GIF / BMP 图片",
    decodeFailed: "图片解码失败，文件可能已损坏或不是有效图片",
    badSize: "图片尺寸无效",
    noCanvas: "当前环境无法处理背景图片",
    storeFailed: "图片无法保存到本地存储，请换一张较小的图片再试",
} as const;

const SHOWABLE_IMAGE = /^data:image\/(?:png|jpeg|webp|gif|bmp|avif);base64,[A-Za-z0-9+/=]+$/;

/**
 * Whether a stored data URL may be shown. Local storage can be edited from outside, so only an
 * image whose base64 part holds nothing but base64 characters reaches the page.
 */
export function isShowableImageDataUrl(value: unknown): value is string {
    return isStorableImageDataUrl(value) && SHOWABLE_IMAGE.test(value);
}

/** Longer side at most 2,400 pixels, never enlarged, each side at least 1 pixel. */
export function downscaledSize(width: number, height: number): { width: number; height: number } {
    if (!(width >= 1) || !(height >= 1)) throw new Error(BACKGROUND_TEXTS.badSize);
    const scale = Math.min(1, MAX_BACKGROUND_SIDE / Math.max(width, height));
    return {
        width: Math.max(1, Math.round(width * scale)),
        height: Math.max(1, Math.round(height * scale)),
    };
}

export interface DecodedImage {
    width: number;
    height: number;
    source: CanvasImageSource;
}

export interface Canvas2D {
    context(): CanvasRenderingContext2D | null;
    toDataURL(type: string, quality: number): string;
}

export interface ImageEnvironment {
    decode(dataUrl: string): Promise<DecodedImage>;
    canvas(width: number, height: number): Canvas2D;
}

export const browserImageEnvironment: ImageEnvironment = {
    async decode(dataUrl) {
        const image = new Image();
        image.src = dataUrl;
        await image.decode();
        return {
            width: image.naturalWidth || image.width,
            height: image.naturalHeight || image.height,
            source: image,
        };
    },
    canvas(width, height) {
        const canvas = document.createElement("canvas");
        canvas.width = width;
        canvas.height = height;
        return {
            context: () => canvas.getContext("2d"),
            toDataURL: (type, quality) => canvas.toDataURL(type, quality),
        };
    },
};

/** Re-encodes a chosen image as WebP (JPEG where WebP cannot be encoded), downscaled. */
export async function BackgroundImageDownscaler(
    dataUrl: string,
    env: ImageEnvironment = browserImageEnvironment,
): Promise<string> {
    if (!isStorableImageDataUrl(dataUrl)) throw new Error(BACKGROUND_TEXTS.badFormat);
    let decoded: DecodedImage;
    try {
        decoded = await env.decode(dataUrl);
    } catch {
        throw new Error(BACKGROUND_TEXTS.decodeFailed);
    }
    const size = downscaledSize(decoded.width, decoded.height);
    const canvas = env.canvas(size.width, size.height);
    const g = canvas.context();
    if (!g) throw new Error(BACKGROUND_TEXTS.noCanvas);
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = "high";
    // Drawing an animated GIF draws its first frame.
    g.drawImage(decoded.source, 0, 0, size.width, size.height);
    const webp = canvas.toDataURL("image/webp", BACKGROUND_QUALITY);
    if (webp.startsWith("data:image/webp")) return webp;
    return canvas.toDataURL("image/jpeg", BACKGROUND_QUALITY);
}

/** The last component of a path after "/" or "\". */
export function backgroundFileNameOf(path: string): string {
    const name = path.split(/[/\\]/).pop() ?? "";
    return name === "" ? "本地图片" : name;
}

export interface ChooseBackgroundSteps {
    pick(): Promise<string | null>;
    read(path: string): Promise<string>;
    downscale(dataUrl: string): Promise<string>;
    store(image: AppBackgroundImage): boolean;
}

/** Picks, reads, downscales and stores an image; null for a cancel. Throws the failure. */
export async function chooseBackgroundImage(steps: ChooseBackgroundSteps): Promise<AppBackgroundImage | null> {
    const path = await steps.pick();
    if (path === null) return null;
    const raw = await steps.read(path);
    const dataUrl = await steps.downscale(raw);
    const image = { dataUrl, fileName: backgroundFileName(backgroundFileNameOf(path)) };
    if (!steps.store(image)) throw new Error(BACKGROUND_TEXTS.storeFailed);
    return image;
}

/** The current options with the changed values, normalised to their ranges. */
export function mergeBackgroundOptions(
    current: AppBackgroundOptions,
    change: Partial<Record<keyof AppBackgroundOptions, unknown>>,
): AppBackgroundOptions {
    try {
        return normalizeBackgroundOptions({ ...current, ...change });
    } catch {
        return { ...DEFAULT_BACKGROUND_OPTIONS };
    }
}

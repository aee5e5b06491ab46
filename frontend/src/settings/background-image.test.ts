import { describe, expect, it } from "vitest";
import { DEFAULT_BACKGROUND_OPTIONS } from "../preferences/front-end-store";
import {
    BACKGROUND_TEXTS,
    BackgroundImageDownscaler,
    backgroundFileNameOf,
    chooseBackgroundImage,
    downscaledSize,
    isShowableImageDataUrl,
    mergeBackgroundOptions,
    type ImageEnvironment,
} from "./background-image";

const PNG = "data:image/png;base64," + "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

describe("downscaledSize", () => {
    it.each([
        [4000, 1000, 2400, 600],
        [1000, 4000, 600, 2400],
        [1200, 800, 1200, 800],
        [2400, 2400, 2400, 2400],
        [2401, 1, 2400, 1],
        [100000, 3, 2400, 1],
        [1, 1, 1, 1],
    ])("%i x %i becomes %i x %i", (w, h, ew, eh) => {
        expect(downscaledSize(w, h)).toEqual({ width: ew, height: eh });
    });

    it.each([[0, 10], [10, 0], [0.5, 100], [NaN, 10]])("refuses %s x %s", (w, h) => {
        expect(() => downscaledSize(w, h)).toThrow(BACKGROUND_TEXTS.badSize);
    });
});

/** A fake canvas that records what was drawn and answers with the formats it "supports". */
function environment(options: { width: number; height: number; webp?: boolean; context?: boolean; decodeFails?: boolean }) {
    const seen = { canvas: [0, 0], drawn: [0, 0], smoothing: "", encoded: [] as string[] };
    const env: ImageEnvironment = {
        async decode() {
            if (options.decodeFails) throw new Error("bad image");
            return { width: options.width, height: options.height, source: {} as CanvasImageSource };
        },
        canvas(width, height) {
            seen.canvas = [width, height];
            const g = {
                imageSmoothingEnabled: false,
                imageSmoothingQuality: "low",
                drawImage(_s: unknown, _x: number, _y: number, w: number, h: number) {
                    seen.drawn = [w, h];
                    seen.smoothing = `${g.imageSmoothingEnabled}:${g.imageSmoothingQuality}`;
                },
            };
            return {
                context: () => (options.context === false ? null : (g as unknown as CanvasRenderingContext2D)),
                toDataURL(type, quality) {
                    seen.encoded.push(`${type}@${quality}`);
                    const actual = type === "image/webp" && !options.webp ? "image/png" : type;
                    return `data:${actual};base64,AAAA`;
                },
            };
        },
    };
    return { env, seen };
}

describe("BackgroundImageDownscaler", () => {
    it("stores a wide image at 2400 on its long side, as WebP at 0.86", async () => {
        const { env, seen } = environment({ width: 4000, height: 1000, webp: true });
        expect(await BackgroundImageDownscaler(PNG, env)).toBe("data:image/webp;base64,AAAA");
        expect(seen.canvas).toEqual([2400, 600]);
        expect(seen.drawn).toEqual([2400, 600]);
        expect(seen.smoothing).toBe("true:high");
        expect(seen.encoded).toEqual(["image/webp@0.86"]);
    });

    it("keeps the size of a smaller image but re-encodes it", async () => {
        const { env, seen } = environment({ width: 1200, height: 800, webp: true });
        await BackgroundImageDownscaler(PNG, env);
        expect(seen.canvas).toEqual([1200, 800]);
        expect(seen.encoded).toHaveLength(1);
    });

    it("falls back to JPEG where WebP cannot be encoded", async () => {
        const { env, seen } = environment({ width: 10, height: 10, webp: false });
        expect(await BackgroundImageDownscaler(PNG, env)).toBe("data:image/jpeg;base64,AAAA");
        expect(seen.encoded).toEqual(["image/webp@0.86", "image/jpeg@0.86"]);
    });

    it.each([
        ["an SVG", "data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=", {}, BACKGROUND_TEXTS.badFormat],
        ["a short URL", "data:image/png;base64,AAAA", {}, BACKGROUND_TEXTS.badFormat],
        ["an undecodable image", PNG, { decodeFails: true }, BACKGROUND_TEXTS.decodeFailed],
        ["an image without size", PNG, { width: 0 }, BACKGROUND_TEXTS.badSize],
        ["no 2D context", PNG, { context: false }, BACKGROUND_TEXTS.noCanvas],
    ])("refuses %s", async (_name, url, extra, text) => {
        const { env } = environment({ width: 100, height: 100, ...extra });
        await expect(BackgroundImageDownscaler(url, env)).rejects.toThrow(text);
    });
});

describe("isShowableImageDataUrl", () => {
    it.each([
        [PNG, true],
        ["data:image/webp;base64,UklGRh4AAABXRUJQVlA4TBEAAAAvAAAAAAfQ//73v/+BiOh/AAA=", true],
        // A tampered value must not be able to close the url() and add CSS.
        [PNG + '"); background: url("https://x', false],
        [PNG + ")", false],
        [PNG.replace("base64,", "base64,\n"), false],
        ["data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=", false],
        ["javascript:alert(1)//data:image/png;base64,AAAAAAAAAAAAAAAAAAAA", false],
        [42, false],
    ])("%s -> %s", (value, expected) => {
        expect(isShowableImageDataUrl(value)).toBe(expected);
    });
});

describe("mergeBackgroundOptions", () => {
    const current = { opacity: 70, blur: 4, dim: 30, fit: "contain" as const };
    it.each([
        [{ opacity: 50 }, { ...current, opacity: 50 }],
        [{ opacity: 5 }, { ...current, opacity: 10 }],
        [{ opacity: 101.6 }, { ...current, opacity: 100 }],
        [{ blur: 30 }, { ...current, blur: 24 }],
        [{ blur: -3 }, { ...current, blur: 0 }],
        [{ dim: 90 }, { ...current, dim: 85 }],
        [{ dim: "12" }, { ...current, dim: 12 }],
        [{ dim: "x" }, { ...current, dim: DEFAULT_BACKGROUND_OPTIONS.dim }],
        [{ blur: null }, { ...current, blur: 0 }],
        [{ fit: "cover" }, { ...current, fit: "cover" }],
        [{ fit: "stretch" }, { ...current, fit: "cover" }],
        [{ opacity: 40, dim: 20 }, { ...current, opacity: 40, dim: 20 }],
    ])("%j", (change, expected) => {
        expect(mergeBackgroundOptions(current, change)).toEqual(expected);
    });
});

describe("chooseBackgroundImage", () => {
    const steps = (stored: boolean, calls: string[]) => ({
        pick: async () => "/home/u/图片/sea.png",
        read: async (path: string) => {
            calls.push(`read ${path}`);
            return PNG;
        },
        downscale: async () => "data:image/webp;base64,UklGRh4AAABXRUJQVlA4TBEAAAAvAAAAAAfQ//73v/+BiOh/AAA=",
        store: (image: { fileName: string }) => {
            calls.push(`store ${image.fileName}`);
            return stored;
        },
    });

    it("reads, downscales and stores the chosen file under its name", async () => {
        const calls: string[] = [];
        const image = await chooseBackgroundImage(steps(true, calls));
        expect(image?.fileName).toBe("sea.png");
        expect(image?.dataUrl.startsWith("data:image/webp")).toBe(true);
        expect(calls).toEqual(["read /home/u/图片/sea.png", "store sea.png"]);
    });

    it("fails with the storage text when the image does not fit the store", async () => {
        await expect(chooseBackgroundImage(steps(false, []))).rejects.toThrow(BACKGROUND_TEXTS.storeFailed);
    });

    it("ends quietly on a cancel", async () => {
        const calls: string[] = [];
        expect(await chooseBackgroundImage({ ...steps(true, calls), pick: async () => null })).toBeNull();
        expect(calls).toEqual([]);
    });

    it.each([
        ["C:\\Users\\u\\Pictures\\a.jpg", "a.jpg"],
        ["/tmp/b.webp", "b.webp"],
        ["/tmp/dir/", "本地图片"],
        ["plain.gif", "plain.gif"],
    ])("names %s as %s", (path, name) => {
        expect(backgroundFileNameOf(path)).toBe(name);
    });
});

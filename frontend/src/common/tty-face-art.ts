// Builds the face images (SVG) from tty-faces.json. The same description is rasterised at build
// time by tools/make_faces into the window icons, so the page and the window show one face.
import description from "./tty-faces.json";

export type FaceMood = "love" | "happy" | "cat" | "wink" | "wow" | "idle" | "confused" | "sleepy" | "error";

type Point = [number, number];

interface ShapeBase {
    part?: string;
    opacity?: number;
    color?: string;
}

export type FaceShape = ShapeBase &
    (
        | { type: "line"; points: Point[]; width: number }
        | { type: "poly"; points: Point[] }
        | { type: "dot"; at: Point; r: number }
        | { type: "ring"; at: Point; r: number; width: number }
        | { type: "arc"; at: Point; r: number; from: number; to: number; width: number }
        | { type: "rect"; at: Point; size: Point; r?: number }
    );

type ShapeEntry = string | (Partial<FaceShape> & { use?: string });

export interface FaceAnimation {
    part: string;
    kind: "opacity" | "translate" | "scale" | "rotate" | "r";
    values: (number | Point)[];
    dur: number;
    keyTimes?: number[];
    begin?: number;
    origin?: Point;
}

interface MoodEntry {
    name: string;
    label: string;
    glyph: string;
    accent: string;
    shapes: ShapeEntry[];
    animations: FaceAnimation[];
}

export interface FaceDescription {
    name: FaceMood;
    label: string;
    glyph: string;
    accent: string;
    shapes: FaceShape[];
    animations: FaceAnimation[];
}

const COMMON = description.common as unknown as Record<string, FaceShape>;

function resolveShape(entry: ShapeEntry): FaceShape {
    if (typeof entry === "string") return COMMON[entry];
    const { use, ...rest } = entry;
    return (use ? { ...COMMON[use], ...rest } : rest) as FaceShape;
}

export const FACES: readonly FaceDescription[] = (description.moods as unknown as MoodEntry[]).map((mood) => ({
    name: mood.name as FaceMood,
    label: mood.label,
    glyph: mood.glyph,
    accent: mood.accent,
    shapes: mood.shapes.map(resolveShape),
    animations: mood.animations,
}));

const BY_NAME = new Map(FACES.map((face) => [face.name, face]));

export function faceOf(mood: FaceMood): FaceDescription {
    return BY_NAME.get(mood) ?? BY_NAME.get("idle")!;
}

const escapeXml = (text: string) =>
    text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

const pts = (points: Point[]) => points.map(([x, y]) => `${x},${y}`).join(" ");

function arcPath(shape: Extract<FaceShape, { type: "arc" }>): string {
    const [cx, cy] = shape.at;
    const at = (deg: number) => {
        const a = (deg * Math.PI) / 180;
        return `${+(cx + shape.r * Math.cos(a)).toFixed(2)},${+(cy + shape.r * Math.sin(a)).toFixed(2)}`;
    };
    const large = shape.to - shape.from > 180 ? 1 : 0;
    return `M${at(shape.from)} A${shape.r},${shape.r} 0 ${large} 1 ${at(shape.to)}`;
}

function animationTags(animation: FaceAnimation, kinds: FaceAnimation["kind"][]): string {
    if (!kinds.includes(animation.kind)) return "";
    const timing =
        `dur="${animation.dur}s" repeatCount="indefinite"` +
        (animation.begin ? ` begin="${animation.begin}s"` : "") +
        (animation.keyTimes ? ` keyTimes="${animation.keyTimes.join(";")}"` : "");
    const values = animation.values
        .map((v) => {
            if (animation.kind === "rotate" && animation.origin) return `${v} ${animation.origin.join(" ")}`;
            return Array.isArray(v) ? v.join(" ") : String(v);
        })
        .join(";");
    if (animation.kind === "opacity" || animation.kind === "r") {
        return `<animate attributeName="${animation.kind}" values="${values}" ${timing}/>`;
    }
    return `<animateTransform attributeName="transform" type="${animation.kind}" values="${values}" ${timing}/>`;
}

function shapeSvg(shape: FaceShape, accent: string, inner: string): string {
    const cheek = shape.color === "cheek";
    const color = cheek ? description.cheek.color : shape.color ?? accent;
    const opacity = shape.opacity ?? (cheek ? description.cheek.opacity : 1);
    const alpha = opacity === 1 ? "" : ` opacity="${opacity}"`;
    const stroke = (width: number) =>
        `fill="none" stroke="${color}" stroke-width="${width}" stroke-linecap="round" stroke-linejoin="round"${alpha}`;
    switch (shape.type) {
        case "line":
            return `<polyline points="${pts(shape.points)}" ${stroke(shape.width)}/>`;
        case "poly":
            return `<polygon points="${pts(shape.points)}" fill="${color}"${alpha}/>`;
        case "dot":
            return `<circle cx="${shape.at[0]}" cy="${shape.at[1]}" r="${shape.r}" fill="${color}"${alpha}>${inner}</circle>`;
        case "ring":
            return `<circle cx="${shape.at[0]}" cy="${shape.at[1]}" r="${shape.r}" ${stroke(shape.width)}>${inner}</circle>`;
        case "arc":
            return `<path d="${arcPath(shape)}" ${stroke(shape.width)}/>`;
        case "rect":
            return `<rect x="${shape.at[0]}" y="${shape.at[1]}" width="${shape.size[0]}" height="${shape.size[1]}" rx="${shape.r ?? 0}" fill="${color}"${alpha}/>`;
    }
}

/** The part's shapes in a group that carries the part's animations (none in the still image). */
function partSvg(face: FaceDescription, part: string, shapes: FaceShape[], animated: boolean): string {
    const animations = animated ? face.animations.filter((a) => a.part === part) : [];
    const radius = animations.map((a) => animationTags(a, ["r"])).join("");
    let body = shapes.map((s) => shapeSvg(s, face.accent, radius)).join("");
    for (const animation of animations.filter((a) => a.kind === "scale")) {
        const [x, y] = animation.origin ?? [60, 60];
        body = `<g transform="translate(${x} ${y})"><g>${animationTags(animation, ["scale"])}<g transform="translate(${-x} ${-y})">${body}</g></g></g>`;
    }
    const moving = animations.map((a) => animationTags(a, ["opacity", "translate", "rotate"])).join("");
    return moving ? `<g>${moving}${body}</g>` : body;
}

export function faceSvg(mood: FaceMood, animated: boolean): string {
    const face = faceOf(mood);
    const { tile, viewBox, size } = description;
    const title = `${face.label} ${face.glyph}`;
    let parts = "";
    // Consecutive shapes of one part share a group, so its animation moves them together.
    for (let i = 0; i < face.shapes.length; ) {
        const part = face.shapes[i].part ?? "";
        let j = i;
        while (j < face.shapes.length && (face.shapes[j].part ?? "") === part) j++;
        parts += part ? partSvg(face, part, face.shapes.slice(i, j), animated) : partSvg(face, "", face.shapes.slice(i, j), false);
        i = j;
    }
    return (
        `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${viewBox} ${viewBox}"` +
        ` role="img" aria-label="${escapeXml(title)}"><title>${escapeXml(title)}</title>` +
        `<rect x="${tile.x}" y="${tile.y}" width="${tile.size}" height="${tile.size}" rx="${tile.radius}"` +
        ` fill="${tile.fill}" stroke="${tile.outline}" stroke-opacity="${tile.outlineOpacity}" stroke-width="${tile.outlineWidth}"/>` +
        `${parts}</svg>`
    );
}

const cache = new Map<string, string>();

/** The face as a data URL, for an image element. */
export function faceDataUrl(mood: FaceMood, animated: boolean): string {
    const key = `${mood}:${animated ? "a" : "s"}`;
    let url = cache.get(key);
    if (!url) {
        url = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(faceSvg(mood, animated))}`;
        cache.set(key, url);
    }
    return url;
}

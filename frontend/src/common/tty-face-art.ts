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

// WebKit repaints an image that runs an <animate> at its full frame rate, and without a GPU every
// frame is a composite of the whole window on the CPU. So a face moves through held poses: each
// pose is a chain of <set> elements, and the image wakes only when its pose changes.
const MAX_HOLD = 0.6; // seconds: while a part moves, no pose is held longer
type Value = number | Point;

const same = (a: Value, b: Value) => (Array.isArray(a) && Array.isArray(b) ? a[0] === b[0] && a[1] === b[1] : a === b);

function mix(a: Value, b: Value, f: number): Value {
    const at = (x: number, y: number) => +(x + (y - x) * f).toFixed(2);
    return Array.isArray(a) && Array.isArray(b) ? [at(a[0], b[0]), at(a[1], b[1])] : at(a as number, b as number);
}

/** A pose: the value shown from `from` to `to`, in whole milliseconds of the animation's period
 * (`from` is negative for the pose that runs over the period's end). */
export interface Pose {
    from: number;
    to: number;
    value: Value;
}

/** The animation as held poses over one period: its key values, with long moving stretches cut
 * into steps. Poses change on the key times, so faces of one period change together. */
export function posesOf(animation: FaceAnimation): Pose[] {
    const { values, dur } = animation;
    const keys = animation.keyTimes ?? values.map((_, i) => i / (values.length - 1));
    const samples: { t: number; value: Value }[] = [{ t: 0, value: values[0] }];
    for (let k = 1; k < values.length; k++) {
        const span = (keys[k] - keys[k - 1]) * dur;
        const steps = same(values[k - 1], values[k]) ? 1 : Math.ceil(span / MAX_HOLD - 1e-9);
        for (let i = 1; i <= steps; i++) {
            samples.push({ t: (keys[k - 1] + ((keys[k] - keys[k - 1]) * i) / steps) * dur, value: mix(values[k - 1], values[k], i / steps) });
        }
    }
    const period = Math.round(dur * 1000);
    const poses: Pose[] = [];
    // Each sample is held until the next one; the last (the period's end) is the first again.
    samples.slice(0, -1).forEach((sample, i) => {
        const from = Math.round(sample.t * 1000);
        const to = Math.round(samples[i + 1].t * 1000);
        const last = poses[poses.length - 1];
        if (last && same(last.value, sample.value)) last.to = to;
        else if (to > from) poses.push({ from, to, value: sample.value });
    });
    // The last pose runs on into the first when they show the same value.
    if (poses.length > 1 && same(poses[0].value, poses[poses.length - 1].value)) {
        const first = poses.shift()!;
        poses[poses.length - 1].to = period + first.to;
    }
    // Shifted by the animation's begin; a pose may start before the period (a negative begin).
    const shift = (((Math.round((animation.begin ?? 0) * 1000)) % period) + period) % period;
    return poses.map((pose) => {
        const from = pose.from + shift > period ? pose.from + shift - period : pose.from + shift;
        const start = from + (pose.to - pose.from) > period ? from - period : from;
        return { from: start, to: start + pose.to - pose.from, value: pose.value };
    });
}

const REST: Record<"translate" | "scale" | "rotate", Value> = { translate: [0, 0], scale: 1, rotate: 0 };

function attributeOf(animation: FaceAnimation, value: Value): [string, string] {
    const [x, y] = animation.origin ?? [60, 60];
    switch (animation.kind) {
        case "opacity":
        case "r":
            return [animation.kind, String(value)];
        case "translate":
            return ["transform", `translate(${(value as Point).join(" ")})`];
        case "rotate":
            return ["transform", `rotate(${value} ${x} ${y})`];
        case "scale": {
            // One matrix about the origin: WebKit's <set> drops a list of several transforms.
            const k = value as number;
            const move = (c: number) => +((1 - k) * c).toFixed(3);
            return ["transform", `matrix(${k} 0 0 ${k} ${move(x)} ${move(y)})`];
        }
    }
}

const seconds = (ms: number) => `${+(ms / 1000).toFixed(3)}s`;

/** The <set> chains of the animation; `rest` is the value the element shows without them. */
function setTags(animation: FaceAnimation, rest: Value | null, ids: { next: number }): string {
    const period = Math.round(animation.dur * 1000);
    return posesOf(animation)
        .filter((pose) => rest === null || !same(pose.value, rest))
        .map((pose) => {
            const id = `p${ids.next++}`;
            const [name, to] = attributeOf(animation, pose.value);
            const length = pose.to - pose.from;
            return `<set id="${id}" attributeName="${name}" to="${to}" begin="${seconds(pose.from)};${id}.end+${seconds(period - length)}" dur="${seconds(length)}"/>`;
        })
        .join("");
}

const shapeOpacity = (shape: FaceShape) => shape.opacity ?? (shape.color === "cheek" ? description.cheek.opacity : 1);

/** The shape's element; `inner` goes inside it (the <set> chains that change the shape itself). */
function shapeSvg(shape: FaceShape, accent: string, inner: string): string {
    const color = shape.color === "cheek" ? description.cheek.color : shape.color ?? accent;
    const opacity = shapeOpacity(shape);
    const alpha = opacity === 1 ? "" : ` opacity="${opacity}"`;
    const stroke = (width: number) =>
        `fill="none" stroke="${color}" stroke-width="${width}" stroke-linecap="round" stroke-linejoin="round"${alpha}`;
    const element = (tag: string, attributes: string) => (inner ? `<${tag} ${attributes}>${inner}</${tag}>` : `<${tag} ${attributes}/>`);
    switch (shape.type) {
        case "line":
            return element("polyline", `points="${pts(shape.points)}" ${stroke(shape.width)}`);
        case "poly":
            return element("polygon", `points="${pts(shape.points)}" fill="${color}"${alpha}`);
        case "dot":
            return element("circle", `cx="${shape.at[0]}" cy="${shape.at[1]}" r="${shape.r}" fill="${color}"${alpha}`);
        case "ring":
            return element("circle", `cx="${shape.at[0]}" cy="${shape.at[1]}" r="${shape.r}" ${stroke(shape.width)}`);
        case "arc":
            return element("path", `d="${arcPath(shape)}" ${stroke(shape.width)}`);
        case "rect":
            return element(
                "rect",
                `x="${shape.at[0]}" y="${shape.at[1]}" width="${shape.size[0]}" height="${shape.size[1]}" rx="${shape.r ?? 0}" fill="${color}"${alpha}`,
            );
    }
}

/** The part's shapes, in a group for each of its animations (none in the still image). */
function partSvg(face: FaceDescription, part: string, shapes: FaceShape[], animated: boolean, ids: { next: number }): string {
    const animations = animated ? face.animations.filter((a) => a.part === part) : [];
    // Opacity and radius change the shapes themselves: a shape's own opacity (a hidden lid) is
    // replaced, not multiplied by its group's.
    const own = (a: FaceAnimation) => a.kind === "opacity" || a.kind === "r";
    const inner = (shape: FaceShape) =>
        animations
            .filter(own)
            .map((a) => setTags(a, a.kind === "opacity" ? shapeOpacity(shape) : shape.type === "dot" || shape.type === "ring" ? shape.r : null, ids))
            .join("");
    let body = shapes.map((s) => shapeSvg(s, face.accent, inner(s))).join("");
    for (const animation of animations.filter((a) => !own(a))) {
        body = `<g>${setTags(animation, REST[animation.kind as keyof typeof REST], ids)}${body}</g>`;
    }
    return body;
}

export function faceSvg(mood: FaceMood, animated: boolean): string {
    const face = faceOf(mood);
    const { tile, viewBox, size } = description;
    const title = `${face.label} ${face.glyph}`;
    let parts = "";
    const ids = { next: 0 };
    // Consecutive shapes of one part share a group, so its animation moves them together.
    for (let i = 0; i < face.shapes.length; ) {
        const part = face.shapes[i].part ?? "";
        let j = i;
        while (j < face.shapes.length && (face.shapes[j].part ?? "") === part) j++;
        parts += partSvg(face, part, face.shapes.slice(i, j), animated && part !== "", ids);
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

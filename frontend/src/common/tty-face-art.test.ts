import { describe, expect, it } from "vitest";
import { APP_ICON_MOODS } from "../bridge/bridge-types";
import { FACES, faceDataUrl, faceSvg, posesOf, type FaceMood } from "./tty-face-art";

const TABLE = [
    ["love", "心动", ">_♥", "#FF8FB0", 'to="matrix(1.16 0 0 1.16 -14.08 -9.12)"', 1.1],
    ["happy", "开心", ">_<", "#FF9E7A", 'to="translate(0 -4)"', 1.1],
    ["cat", "猫猫", ">ω<", "#8BE9C4", 'attributeName="opacity" to="0.15"', 1.4],
    ["wink", "眨眼", ">_•", "#FFD36E", 'attributeName="opacity" to="0"', 2.4],
    ["wow", "惊讶", ">_○", "#7FB8FF", 'attributeName="r" to="13"', 1.9],
    ["idle", "待机", ">_", "#FFF6E9", 'attributeName="opacity" to="0.1"', 1.3],
    ["confused", "困惑", ">_?", "#B9A8FF", 'to="rotate(5 60 60)"', 2.2],
    ["sleepy", "犯困", ">_-", "#A9B4E0", 'to="translate(0 -3.5)"', 2.4],
    ["error", "报错", ">_×", "#FF7A7A", 'to="translate(-2.2 0)"', 2.4],
] as const;

/** The <set> chains of an image: each shows `to` for `dur` ms from `begin`, again every period. */
function chainsOf(svg: string) {
    return [...svg.matchAll(/<set id="(\w+)" attributeName="(\w+)" to="([^"]*)" begin="(-?[\d.]+)s;(\w+)\.end\+([\d.]+)s" dur="([\d.]+)s"\/>/g)].map(
        ([, id, name, to, begin, again, gap, dur]) => ({ id, name, to, again, begin: Math.round(+begin * 1000), gap: Math.round(+gap * 1000), dur: Math.round(+dur * 1000) }),
    );
}

/** What the chains of one attribute show at `ms` into the image's timeline. */
function shownAt(svg: string, name: string, ms: number): string[] {
    return chainsOf(svg)
        .filter((c) => c.name === name)
        .filter((c) => {
            const period = c.dur + c.gap;
            return (((ms - c.begin) % period) + period) % period < c.dur;
        })
        .map((c) => c.to);
}

// A shape's opening tag without its end: a shape that holds <set> chains is not self-closing.
const shapesOf = (svg: string) => svg.match(/<(polyline|polygon|circle|rect|path)\b[^>]*?(?=\/?>)/g);
const escape = (text: string) => text.replace(/</g, "&lt;").replace(/>/g, "&gt;");

describe("the face images", () => {
    it("come in the order of the icon grid", () => {
        expect(FACES.map((face) => face.name)).toEqual([...APP_ICON_MOODS]);
    });

    it.each(TABLE)("%s: label %s, glyph %s, accent %s, moved by %s every %ss", (mood, label, glyph, accent, animation, period) => {
        const animated = faceSvg(mood, true);
        const still = faceSvg(mood, false);
        expect(animated).toContain(`<title>${escape(`${label} ${glyph}`)}</title>`);
        expect(animated).toContain(`aria-label="${escape(`${label} ${glyph}`)}"`);
        expect(animated).toContain(`stroke="${accent}"`);
        expect(animated).toContain('viewBox="0 0 120 120"');
        expect(animated).toContain('width="256" height="256"');
        expect(animated).toContain('rx="28" fill="#221E33"');
        expect(animated).toContain(animation);
        // Every pose comes back once a period; nothing runs at the frame rate.
        const chains = chainsOf(animated);
        expect(chains.length).toBe((animated.match(/<set\b/g) ?? []).length);
        expect(chains.length).toBeGreaterThan(0);
        for (const chain of chains) {
            expect(chain.again).toBe(chain.id);
            expect(chain.dur + chain.gap).toBe(Math.round(period * 1000));
        }
        expect(animated).not.toMatch(/<animate/);
        // The still image is the animated one without its animation.
        expect(still).not.toMatch(/<set\b/);
        expect(shapesOf(animated)).toEqual(shapesOf(still));
        expect(still.includes("#FF8FA3")).toBe(mood !== "cat");
    });

    // The poses at given times into the image's timeline (one period from its start).
    it.each([
        ["idle", "opacity", 200, []],
        ["idle", "opacity", 700, ["0.1"]],
        ["idle", "opacity", 400, []],
        ["idle", "opacity", 1200, ["0.1"]],
        ["cat", "opacity", 800, ["0.15"]],
        ["love", "transform", 50, []],
        ["love", "transform", 300, ["matrix(1.16 0 0 1.16 -14.08 -9.12)"]],
        ["love", "transform", 550, []],
        ["love", "transform", 900, ["matrix(1.1 0 0 1.1 -8.8 -5.7)"]],
        ["happy", "transform", 550, ["translate(0 -4)"]],
        ["happy", "transform", 300, []],
        ["happy", "transform", 1050, ["translate(0 -4)"]],
        ["wow", "r", 950, ["13"]],
        ["confused", "transform", 50, ["rotate(-5 60 60)"]],
        ["confused", "transform", 1100, ["rotate(5 60 60)"]],
        // The eye closes into the lid and opens again.
        ["wink", "opacity", 500, []],
        ["wink", "opacity", 1200, ["0", "1"]],
        ["error", "transform", 200, ["translate(2.2 0)"]],
        ["error", "transform", 350, ["translate(-2.2 0)"]],
        ["error", "transform", 1500, []],
    ] as const)("%s shows %s at %i ms: %j", (mood, name, ms, shown) => {
        expect(shownAt(faceSvg(mood, true), name, ms)).toEqual(shown);
    });

    // Faces of one period change at the same moments, so they cost one repaint, not two.
    it("change the love and happy faces together", () => {
        const changes = (mood: FaceMood) => new Set(chainsOf(faceSvg(mood, true)).flatMap((c) => [c.begin, c.begin + c.dur].map((t) => (t + 1100) % 1100)));
        const love = changes("love");
        for (const t of changes("happy")) expect(love.has(t)).toBe(true);
    });

    it("rise the sleepy face's two marks half a period apart", () => {
        const svg = faceSvg("sleepy", true);
        for (const ms of [100, 500, 900, 1300, 1700, 2100]) {
            const both = shownAt(svg, "transform", ms);
            const later = shownAt(svg, "transform", ms + 1200);
            expect(both.length).toBe(2);
            expect(later).toEqual([...both].reverse());
        }
    });

    it("hold each pose of a moving part briefly and cover the period once", () => {
        for (const face of FACES) {
            for (const animation of face.animations) {
                const poses = posesOf(animation);
                const period = Math.round(animation.dur * 1000);
                expect(poses.reduce((sum, p) => sum + p.to - p.from, 0)).toBe(period);
                for (const pose of poses) expect(pose.from).toBeGreaterThan(-period);
                expect(Math.max(...poses.map((p) => p.to - p.from))).toBeLessThanOrEqual(period);
            }
        }
    });

    it("are well-formed data URLs, one per mood and motion", () => {
        const urls = new Set(FACES.flatMap((face) => [faceDataUrl(face.name, true), faceDataUrl(face.name, false)]));
        expect(urls.size).toBe(18);
        for (const url of urls) {
            expect(url.startsWith("data:image/svg+xml;charset=utf-8,%3Csvg")).toBe(true);
            expect(decodeURIComponent(url.slice(url.indexOf(",") + 1)).endsWith("</svg>")).toBe(true);
        }
    });
});

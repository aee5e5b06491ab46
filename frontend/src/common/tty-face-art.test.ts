import { describe, expect, it } from "vitest";
import { APP_ICON_MOODS } from "../bridge/bridge-types";
import { FACES, faceDataUrl, faceSvg } from "./tty-face-art";

const TABLE = [
    ["love", "心动", ">_♥", "#FF8FB0", 'type="scale"', "1.1s"],
    ["happy", "开心", ">_<", "#FF9E7A", 'type="translate"', "1.1s"],
    ["cat", "猫猫", ">ω<", "#8BE9C4", 'attributeName="opacity"', "1.4s"],
    ["wink", "眨眼", ">_•", "#FFD36E", 'attributeName="opacity"', "2.4s"],
    ["wow", "惊讶", ">_○", "#7FB8FF", 'attributeName="r"', "1.9s"],
    ["idle", "待机", ">_", "#FFF6E9", 'values="1;1;0.1;0.1;1"', "1.3s"],
    ["confused", "困惑", ">_?", "#B9A8FF", 'type="rotate"', "2.2s"],
    ["sleepy", "犯困", ">_-", "#A9B4E0", 'begin="-1.2s"', "2.4s"],
    ["error", "报错", ">_×", "#FF7A7A", 'keyTimes="0;0.06;0.12;0.18;0.24;0.3;1"', "2.4s"],
] as const;

const shapesOf = (svg: string) => svg.match(/<(polyline|polygon|circle|rect|path)\b[^>]*>/g);
const escape = (text: string) => text.replace(/</g, "&lt;").replace(/>/g, "&gt;");

describe("the face images", () => {
    it("come in the order of the icon grid", () => {
        expect(FACES.map((face) => face.name)).toEqual([...APP_ICON_MOODS]);
    });

    it.each(TABLE)("%s: label %s, glyph %s, accent %s, animated by %s over %s", (mood, label, glyph, accent, animation, period) => {
        const animated = faceSvg(mood, true);
        const still = faceSvg(mood, false);
        expect(animated).toContain(`<title>${escape(`${label} ${glyph}`)}</title>`);
        expect(animated).toContain(`aria-label="${escape(`${label} ${glyph}`)}"`);
        expect(animated).toContain(`stroke="${accent}"`);
        expect(animated).toContain('viewBox="0 0 120 120"');
        expect(animated).toContain('width="256" height="256"');
        expect(animated).toContain('rx="28" fill="#221E33"');
        expect(animated).toContain(animation);
        expect(animated).toContain(`dur="${period}" repeatCount="indefinite"`);
        // The still image is the animated one without its animation.
        expect(still).not.toMatch(/<animate/);
        expect(shapesOf(animated)).toEqual(shapesOf(still));
        expect(still.includes("#FF8FA3")).toBe(mood !== "cat");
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

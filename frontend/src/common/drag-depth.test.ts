import { describe, expect, it } from "vitest";
import { DragDepth } from "./drag-depth";

describe("DragDepth", () => {
    it.each<[string, Array<["enter" | "leave", string]>, Record<string, boolean>]>([
        ["child enter/leave keeps the zone", [["enter", "f"], ["enter", "f"], ["leave", "f"]], { f: true }],
        ["leaving the last element leaves", [["enter", "f"], ["enter", "f"], ["leave", "f"], ["leave", "f"]], { f: false }],
        ["moving between zones", [["enter", "a"], ["enter", "b"], ["leave", "a"]], { a: false, b: true }],
        ["a stray leave does not go negative", [["leave", "a"], ["enter", "a"]], { a: true }],
    ])("%s", (_label, steps, expected) => {
        const depth = new DragDepth();
        for (const [step, zone] of steps) depth[step](zone);
        for (const [zone, inside] of Object.entries(expected)) expect(depth.inside(zone)).toBe(inside);
    });

    it("reports entering and leaving once", () => {
        const depth = new DragDepth();
        expect([depth.enter("f"), depth.enter("f"), depth.leave("f"), depth.leave("f"), depth.leave("f")])
            .toEqual([true, false, false, true, false]);
    });
});

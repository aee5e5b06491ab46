import { describe, expect, it } from "vitest";
import { pushToast, toastDuration, type Toast } from "./toasts";

describe("toasts", () => {
    it("keeps the last four, dropping the oldest", () => {
        let list: Toast[] = [];
        for (let id = 1; id <= 5; id += 1) list = pushToast(list, { id, message: `m${id}`, tone: "info" });
        expect(list.map((t) => t.id)).toEqual([2, 3, 4, 5]);
    });

    it.each([["error", 6000], ["success", 3600], ["info", 3600]] as const)("%s lasts %d ms", (tone, ms) => {
        expect(toastDuration(tone)).toBe(ms);
    });
});

import { describe, expect, it } from "vitest";
import { ListingSequencer } from "./file-listing";

describe("ListingSequencer", () => {
    it("keeps only the latest of two quick requests, in either answer order", () => {
        for (const order of [["a", "b"], ["b", "a"]]) {
            const seq = new ListingSequencer();
            const tickets = { a: seq.begin(), b: seq.begin() };
            const shown = order.filter((name) => seq.isCurrent(tickets[name as "a" | "b"]));
            expect(shown).toEqual(["b"]);
        }
    });

    it("drops every answer after the panel is removed or the connection changes", () => {
        const seq = new ListingSequencer();
        const ticket = seq.begin();
        seq.invalidate();
        expect(seq.isCurrent(ticket)).toBe(false);
        expect(seq.isCurrent(seq.begin())).toBe(true);
    });
});

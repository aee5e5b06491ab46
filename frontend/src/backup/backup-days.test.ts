import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultExportFileName, localDayText, retentionCutoffDay } from "./backup-days";

// Node reads TZ again whenever it changes, so each case runs in the zone it names.
function inZone<T>(zone: string, body: () => T): T {
    vi.stubEnv("TZ", zone);
    return body();
}

afterEach(() => {
    vi.unstubAllEnvs();
});

describe("localDayText", () => {
    it("is the local calendar date, zero-padded", () => {
        inZone("Asia/Shanghai", () => {
            // 16:30 UTC on New Year's Eve is already 00:30 on New Year's Day in Shanghai.
            expect(localDayText(new Date("2026-12-31T16:30:00Z"))).toBe("2027-01-01");
            expect(localDayText(new Date("2026-03-04T01:00:00Z"))).toBe("2026-03-04");
        });
        inZone("America/Los_Angeles", () => {
            expect(localDayText(new Date("2027-01-01T05:00:00Z"))).toBe("2026-12-31");
        });
    });
});

describe("retentionCutoffDay", () => {
    it("counts back calendar days across month and year boundaries", () => {
        inZone("Europe/Berlin", () => {
            const cases: [number, string, string][] = [
                [1, "2027-01-03T12:00:00", "2027-01-03"],
                [7, "2027-01-03T12:00:00", "2026-12-28"],
                [0, "2027-01-03T12:00:00", "2027-01-03"],
                [365, "2027-01-03T00:00:01", "2026-01-04"],
                [2, "2028-03-01T08:00:00", "2028-02-29"],
                [3, "2027-03-01T23:59:59", "2027-02-27"],
                // The 25-hour day at the end of summer time and the 23-hour one at its start.
                [2, "2026-10-26T00:30:00", "2026-10-25"],
                [2, "2026-03-30T00:30:00", "2026-03-29"],
            ];
            for (const [days, local, expected] of cases) {
                expect(retentionCutoffDay(days, new Date(local)), `${days} from ${local}`).toBe(expected);
            }
        });
    });

    it("handles a zone whose clocks skip midnight", () => {
        // In São Paulo on 2018-11-04 the clocks went from 23:59:59 straight to 01:00.
        inZone("America/Sao_Paulo", () => {
            const justAfter = new Date("2018-11-05T00:30:00-02:00");
            expect(localDayText(justAfter)).toBe("2018-11-05");
            expect(retentionCutoffDay(2, justAfter)).toBe("2018-11-04");
            expect(retentionCutoffDay(3, justAfter)).toBe("2018-11-03");
            const skippedDay = new Date("2018-11-04T01:30:00-02:00");
            expect(localDayText(skippedDay)).toBe("2018-11-04");
            expect(retentionCutoffDay(1, skippedDay)).toBe("2018-11-04");
            expect(retentionCutoffDay(8, skippedDay)).toBe("2018-10-28");
        });
    });
});

describe("defaultExportFileName", () => {
    it("carries the local date and time", () => {
        inZone("UTC", () => {
            expect(defaultExportFileName(new Date("2026-01-02T03:04:59Z"))).toBe(
                "vaxel-ssh-backup-20260102-0304.vaxelbackup",
            );
        });
    });
});

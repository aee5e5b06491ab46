import { describe, expect, it } from "vitest";
import {
    firstCharacters,
    formatLoadAverage,
    formatProcessPercent,
    formatStatusBytes,
    formatUptime,
    formatUsagePercent,
    meterValue,
    meterWidth,
    processTooltip,
    usageLevelClass,
} from "./status-format";

describe("formatStatusBytes", () => {
    it.each([
        [0, "0 B"],
        [-5, "0 B"],
        [Number.NaN, "0 B"],
        [Number.POSITIVE_INFINITY, "0 B"],
        [null, "0 B"],
        [1, "1 B"],
        [1023, "1023 B"],
        [1024, "1.0 KB"],
        [1536, "1.5 KB"],
        [102399, "100.0 KB"],
        [153600, "150 KB"],
        [1024 ** 2 * 99.94, "99.9 MB"],
        [1024 ** 3 * 8, "8.0 GB"],
        [1024 ** 4, "1.0 TB"],
        [1024 ** 5, "1024 TB"],
        [18446744073709551615, "16777216 TB"],
    ])("%s bytes is %s", (n, text) => {
        expect(formatStatusBytes(n as number | null)).toBe(text);
    });
});

describe("formatUptime", () => {
    it.each([
        [0, "刚刚启动"],
        [-1, "刚刚启动"],
        [Number.NaN, "刚刚启动"],
        [null, "刚刚启动"],
        [1, "1 分钟"],
        [59, "1 分钟"],
        [125, "2 分钟"],
        [3600, "1 小时 0 分"],
        [7325, "2 小时 2 分"],
        [86399, "23 小时 59 分"],
        [90000, "1 天 1 小时"],
        [86400 * 400, "400 天 0 小时"],
    ])("%s seconds is %s", (s, text) => {
        expect(formatUptime(s as number | null)).toBe(text);
    });
});

describe("percentages", () => {
    it.each([
        [0, "0.0%", "", 1, 0],
        [0.04, "0.0%", "", 1, 0],
        [12.345, "12.3%", "", 12.345, 12],
        [69.9, "69.9%", "", 69.9, 70],
        [70, "70.0%", "is-warn", 70, 70],
        [84.99, "85.0%", "is-warn", 84.99, 85],
        [85, "85.0%", "is-critical", 85, 85],
        [100, "100.0%", "is-critical", 100, 100],
        [140, "100.0%", "is-critical", 100, 100],
        [-3, "0.0%", "", 1, 0],
        [null, "0.0%", "", 1, 0],
        [Number.NaN, "0.0%", "", 1, 0],
    ])("%s", (p, text, level, width, value) => {
        const n = p as number | null;
        expect(formatUsagePercent(n)).toBe(text);
        expect(usageLevelClass(n)).toBe(level);
        expect(meterWidth(n)).toBe(width);
        expect(meterValue(n)).toBe(value);
    });

    it("never shows NaN", () => {
        for (const p of [Number.NaN, null, undefined, Number.POSITIVE_INFINITY]) {
            expect(formatUsagePercent(p)).not.toContain("NaN");
            expect(formatProcessPercent(p)).toBe("—");
            expect(formatStatusBytes(p)).not.toContain("NaN");
        }
        expect(formatProcessPercent(150)).toBe("150.0%");
    });
});

describe("other texts", () => {
    it("writes load figures with two decimals and a dash for a null", () => {
        expect(formatLoadAverage([0.52, 0.5, 12])).toBe("0.52 / 0.50 / 12.00");
        expect(formatLoadAverage([null, 1, null])).toBe("— / 1.00 / —");
        expect(formatLoadAverage([])).toBe("— / — / —");
    });

    it("cuts by characters, not UTF-16 units", () => {
        expect(firstCharacters("a😀b", 2)).toBe("a😀");
        expect(firstCharacters("Intel(R) Xeon(R) Gold 6248R CPU @ 3.00GHz", 34)).toBe(
            "Intel(R) Xeon(R) Gold 6248R CPU @ ",
        );
    });

    it("gives a process row its tooltip", () => {
        expect(processTooltip({ command: "nginx: worker", pid: 7, user: "www", rssKb: 1536 })).toBe(
            "nginx: worker\nPID 7 · 用户 www · RSS 1.5 MB",
        );
    });
});

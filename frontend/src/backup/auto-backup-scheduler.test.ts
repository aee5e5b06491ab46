import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AutoBackupRunResult, AutoBackupSettingsView } from "../bridge/bridge-types";
import {
    AutoBackupScheduler,
    DAY_CHECK_INTERVAL_MS,
    FOLLOW_UP_DELAY_MS,
    type AutoBackupBusy,
} from "./auto-backup-scheduler";

function settings(patch: Partial<AutoBackupSettingsView> = {}): AutoBackupSettingsView {
    return {
        enabled: true,
        directory: "/b",
        defaultDirectory: "/b",
        usesDefaultDirectory: true,
        retentionDays: 7,
        lastBackupAt: null,
        lastBackupDay: null,
        lastBackupPath: null,
        ...patch,
    };
}

interface Deferred<T> {
    promise: Promise<T>;
    resolve: (value: T) => void;
    reject: (error: unknown) => void;
}
function deferred<T>(): Deferred<T> {
    let resolve!: (value: T) => void;
    let reject!: (error: unknown) => void;
    const promise = new Promise<T>((ok, fail) => {
        resolve = ok;
        reject = fail;
    });
    return { promise, resolve, reject };
}

/** A back end whose runs end only when the test says so, and whose day is the day of its last run. */
function makeHarness(initial: AutoBackupSettingsView) {
    let stored = initial;
    const runs: { day: string; cutoffDay: string; reason: string; done: Deferred<void> }[] = [];
    const notices: [string, string | undefined][] = [];
    const busy: AutoBackupBusy[] = [];
    const commands = {
        getSettings: vi.fn(async () => stored),
        listBackups: vi.fn(async () => []),
        run: vi.fn(async (day: string, cutoffDay: string, reason: string): Promise<AutoBackupRunResult> => {
            const done = deferred<void>();
            runs.push({ day, cutoffDay, reason, done });
            await done.promise;
            stored = { ...stored, lastBackupDay: day, lastBackupAt: Date.now() };
            return { day, path: `/b/${day}`, connectionCount: 2, folderCount: 1, secretCount: 0,
                removedDirectoryCount: 1, createdAt: Date.now() };
        }),
        updateSettings: vi.fn(async (input: { enabled: boolean; retentionDays: number }) => {
            stored = { ...stored, ...input };
            return stored;
        }),
        restore: vi.fn(async () => ({
            importedConnections: 1, skippedConnections: 0, importedFolders: 0, skippedFolders: 0,
            importedSecrets: 1, importedKnownHosts: 0,
        })),
    };
    const scheduler = new AutoBackupScheduler({
        commands,
        notify: (message, tone) => notices.push([message, tone]),
        errorText: (error) => String(error),
        reloadLists: vi.fn(async () => {}),
        onSettings: () => {},
        onBackups: () => {},
        onBusy: (value) => busy.push(value),
    });
    return { scheduler, commands, runs, notices, busy, setStored: (s: AutoBackupSettingsView) => (stored = s) };
}

/** Lets every settled promise run its continuations. */
async function settle() {
    for (let i = 0; i < 10; ++i) await Promise.resolve();
}

beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2027, 0, 10, 12, 0, 0));
});
afterEach(() => {
    vi.useRealTimers();
});

describe("AutoBackupScheduler", () => {
    it("runs one at a time and collapses requests during a run into one follow-up", async () => {
        const h = makeHarness(settings({ lastBackupDay: "2027-01-10", retentionDays: 3 }));
        await h.scheduler.load();
        const first = h.scheduler.requestAutoBackup("connection-added");
        await settle();
        expect(h.runs.map((r) => [r.day, r.cutoffDay, r.reason])).toEqual([
            ["2027-01-10", "2027-01-08", "connection-added"],
        ]);
        // Three more saves while it runs: none starts a run of its own.
        for (const reason of ["connection-updated", "connection-deleted", "manual"]) {
            expect(await h.scheduler.requestAutoBackup(reason)).toBeNull();
        }
        expect(h.runs).toHaveLength(1);
        expect(h.notices).toEqual([["自动备份正在进行，本次完成后会再更新一次", "info"]]);

        h.runs[0].done.resolve();
        expect((await first)?.day).toBe("2027-01-10");
        expect(h.runs).toHaveLength(1);
        await vi.advanceTimersByTimeAsync(FOLLOW_UP_DELAY_MS);
        expect(h.runs.map((r) => r.reason)).toEqual(["connection-added", "follow-up"]);
        h.runs[1].done.resolve();
        await vi.advanceTimersByTimeAsync(1000);
        expect(h.runs).toHaveLength(2); // exactly one follow-up
        expect(h.scheduler.runInProgress).toBe(false);
    });

    it("is silent when switched off, except for a manual request", async () => {
        const h = makeHarness(settings({ enabled: false }));
        await h.scheduler.load();
        expect(await h.scheduler.requestAutoBackup("connection-added")).toBeNull();
        expect(h.notices).toEqual([]);
        expect(await h.scheduler.requestAutoBackup("manual")).toBeNull();
        expect(h.notices).toEqual([["自动备份已关闭，请先在设置中开启", "info"]]);
        h.scheduler.startupCheck(false);
        h.scheduler.start();
        await vi.advanceTimersByTimeAsync(3 * DAY_CHECK_INTERVAL_MS);
        expect(h.commands.run).not.toHaveBeenCalled();
        h.scheduler.dispose();
    });

    it("a manual run shows busy and its result; a failure is an error toast for every reason", async () => {
        const h = makeHarness(settings({ lastBackupDay: "2027-01-10" }));
        await h.scheduler.load();
        const manual = h.scheduler.requestAutoBackup("manual");
        await settle();
        expect(h.busy).toEqual(["running"]);
        h.runs[0].done.resolve();
        await manual;
        expect(h.busy).toEqual(["running", null]);
        expect(h.notices.at(-1)).toEqual([
            "自动备份完成：2 个连接、1 个文件夹已加密保存，清理了 1 份过期备份",
            "success",
        ]);

        const failing = h.scheduler.requestAutoBackup("folder-saved");
        await settle();
        h.runs[1].done.reject("磁盘已满");
        expect(await failing).toBeNull();
        expect(h.notices.at(-1)).toEqual(["自动备份失败：磁盘已满", "error"]);
        expect(h.scheduler.runInProgress).toBe(false);
    });

    it("runs at start-up only when today has no backup yet", async () => {
        const h = makeHarness(settings({ lastBackupDay: "2027-01-09" }));
        h.scheduler.startupCheck(false); // no settings yet
        await h.scheduler.load();
        h.scheduler.startupCheck(true); // the lists are still loading
        await settle();
        expect(h.runs).toHaveLength(0);
        h.scheduler.startupCheck(false);
        await settle();
        expect(h.runs.map((r) => r.reason)).toEqual(["scheduled"]);
        h.runs[0].done.resolve();
        await settle();
        h.scheduler.startupCheck(false); // the settings now say today
        await settle();
        expect(h.runs).toHaveLength(1);
    });

    it("the minute check runs on the day change and retries a failed day", async () => {
        const h = makeHarness(settings({ lastBackupDay: "2027-01-10" }));
        vi.setSystemTime(new Date(2027, 0, 10, 23, 58, 30));
        await h.scheduler.load();
        h.scheduler.start();
        await vi.advanceTimersByTimeAsync(DAY_CHECK_INTERVAL_MS);
        expect(h.runs).toHaveLength(0); // 23:59:30, still the same day
        await vi.advanceTimersByTimeAsync(DAY_CHECK_INTERVAL_MS);
        expect(h.runs.map((r) => [r.day, r.reason])).toEqual([["2027-01-11", "daily-rollover"]]);
        // While that run hangs, the check starts no second one.
        await vi.advanceTimersByTimeAsync(2 * DAY_CHECK_INTERVAL_MS);
        expect(h.runs).toHaveLength(1);
        h.runs[0].done.reject("busy disk");
        await settle();
        await vi.advanceTimersByTimeAsync(DAY_CHECK_INTERVAL_MS);
        expect(h.runs.map((r) => r.reason)).toEqual(["daily-rollover", "daily-rollover"]);
        h.runs[1].done.resolve();
        await settle();
        await vi.advanceTimersByTimeAsync(5 * DAY_CHECK_INTERVAL_MS);
        expect(h.runs).toHaveLength(2); // today is done
        h.scheduler.dispose();
        vi.setSystemTime(new Date(2027, 0, 12, 0, 1));
        await vi.advanceTimersByTimeAsync(5 * DAY_CHECK_INTERVAL_MS);
        expect(h.runs).toHaveLength(2); // disposed: no timer left
    });

    it("saving settings requests a run when today has none; a failed save answers false", async () => {
        const h = makeHarness(settings({ enabled: false, lastBackupDay: "2027-01-01" }));
        await h.scheduler.load();
        expect(await h.scheduler.updateSettings({ enabled: true, directory: null, retentionDays: 7 })).toBe(true);
        await settle();
        expect(h.busy).toEqual(["saving", null]);
        expect(h.runs.map((r) => r.reason)).toEqual(["settings-updated"]);
        expect(h.notices[0]).toEqual(["自动备份设置已保存", "success"]);
        h.runs[0].done.resolve();
        await settle();

        h.commands.updateSettings.mockRejectedValueOnce("自定义备份目录必须使用绝对路径");
        expect(await h.scheduler.updateSettings({ enabled: true, directory: "x", retentionDays: 7 })).toBe(false);
        expect(h.notices.at(-1)).toEqual(["保存自动备份设置失败：自定义备份目录必须使用绝对路径", "error"]);

        expect(await h.scheduler.restore("/b/2027-01-10/x")).toBe(true);
        expect(h.notices.at(-1)).toEqual(["已从自动备份恢复：新增 1 个连接、0 个文件夹、1 项凭据", "success"]);
        expect(h.runs).toHaveLength(1); // a restore requests no run
    });
});

// Decides when `run_auto_backup` is called: at start-up when today has no backup yet, once a
// minute when the local date has moved on, and after every saved change. One run at a time:
// any number of requests during a run collapse into one follow-up run after it.
import type {
    AutoBackupEntry,
    AutoBackupRunResult,
    AutoBackupSettingsInput,
    AutoBackupSettingsView,
    ImportBackupResult,
} from "../bridge/bridge-types";
import type { Notify } from "../common/toasts";
import { localDayText, retentionCutoffDay } from "./backup-days";
import { restoreNotice, runNotice } from "./backup-rules";

export type AutoBackupBusy = null | "running" | "saving" | "restore";

export const DAY_CHECK_INTERVAL_MS = 60_000;
export const FOLLOW_UP_DELAY_MS = 10;

export interface AutoBackupCommands {
    getSettings(): Promise<AutoBackupSettingsView>;
    listBackups(): Promise<AutoBackupEntry[]>;
    run(day: string, cutoffDay: string, reason: string): Promise<AutoBackupRunResult>;
    updateSettings(input: AutoBackupSettingsInput): Promise<AutoBackupSettingsView>;
    restore(path: string): Promise<ImportBackupResult>;
}

export interface AutoBackupSchedulerOptions {
    commands: AutoBackupCommands;
    notify: Notify;
    errorText: (error: unknown) => string;
    /** Reloads the connection and folder lists after a restore. */
    reloadLists: () => Promise<void>;
    onSettings: (settings: AutoBackupSettingsView) => void;
    onBackups: (backups: AutoBackupEntry[]) => void;
    onBusy: (busy: AutoBackupBusy) => void;
    now?: () => Date;
}

export class AutoBackupScheduler {
    private readonly options: AutoBackupSchedulerOptions;
    private mirror: AutoBackupSettingsView | null = null;
    private running = false;
    private rerun = false;
    private interval: ReturnType<typeof setInterval> | null = null;
    private readonly followUps = new Set<ReturnType<typeof setTimeout>>();

    constructor(options: AutoBackupSchedulerOptions) {
        this.options = options;
    }

    get settings(): AutoBackupSettingsView | null {
        return this.mirror;
    }
    get runInProgress(): boolean {
        return this.running;
    }

    /** Starts the day-change check; safe to call again after `dispose`. */
    start(): void {
        if (this.interval !== null) return;
        this.interval = setInterval(() => this.checkDay(), DAY_CHECK_INTERVAL_MS);
    }

    dispose(): void {
        if (this.interval !== null) clearInterval(this.interval);
        this.interval = null;
        for (const timer of this.followUps) clearTimeout(timer);
        this.followUps.clear();
    }

    async load(): Promise<void> {
        try {
            await this.refresh();
        } catch (error) {
            this.options.notify(`加载自动备份设置失败：${this.options.errorText(error)}`, "error");
        }
    }

    /** The start-up trigger: call whenever loading, the settings, `enabled` or the day change. */
    startupCheck(loading: boolean): void {
        if (!loading && this.needsRunToday()) void this.requestAutoBackup("scheduled");
    }

    async requestAutoBackup(reason: string): Promise<AutoBackupRunResult | null> {
        const { notify } = this.options;
        const manual = reason === "manual";
        if (!this.mirror || !this.mirror.enabled) {
            if (manual) notify("自动备份已关闭，请先在设置中开启", "info");
            return null;
        }
        if (this.running) {
            this.rerun = true;
            if (manual) notify("自动备份正在进行，本次完成后会再更新一次", "info");
            return null;
        }
        this.running = true;
        if (manual) this.options.onBusy("running");
        try {
            const now = this.now();
            const result = await this.options.commands.run(
                localDayText(now),
                retentionCutoffDay(this.mirror.retentionDays, now),
                reason,
            );
            await this.refresh();
            if (manual) notify(runNotice(result), "success");
            return result;
        } catch (error) {
            notify(`自动备份失败：${this.options.errorText(error)}`, "error");
            return null;
        } finally {
            this.running = false;
            if (manual) this.options.onBusy(null);
            if (this.rerun) {
                this.rerun = false;
                if (this.mirror?.enabled) this.scheduleFollowUp();
            }
        }
    }

    async updateSettings(input: AutoBackupSettingsInput): Promise<boolean> {
        const { commands, notify, onBusy } = this.options;
        onBusy("saving");
        try {
            const view = await commands.updateSettings(input);
            this.store(view);
            this.options.onBackups(await commands.listBackups());
            notify("自动备份设置已保存", "success");
            if (view.enabled && view.lastBackupDay !== localDayText(this.now())) {
                void this.requestAutoBackup("settings-updated");
            }
            return true;
        } catch (error) {
            notify(`保存自动备份设置失败：${this.options.errorText(error)}`, "error");
            return false;
        } finally {
            onBusy(null);
        }
    }

    async restore(path: string): Promise<boolean> {
        const { commands, notify, onBusy } = this.options;
        onBusy("restore");
        try {
            const result = await commands.restore(path);
            await this.options.reloadLists();
            this.options.onBackups(await commands.listBackups());
            notify(restoreNotice(result), "success");
            return true;
        } catch (error) {
            notify(`恢复自动备份失败：${this.options.errorText(error)}`, "error");
            return false;
        } finally {
            onBusy(null);
        }
    }

    private checkDay(): void {
        if (!this.running && this.needsRunToday()) void this.requestAutoBackup("daily-rollover");
    }

    private needsRunToday(): boolean {
        const settings = this.mirror;
        return !!settings && settings.enabled && settings.lastBackupDay !== localDayText(this.now());
    }

    private scheduleFollowUp(): void {
        const timer = setTimeout(() => {
            this.followUps.delete(timer);
            void this.requestAutoBackup("follow-up");
        }, FOLLOW_UP_DELAY_MS);
        this.followUps.add(timer);
    }

    private async refresh(): Promise<void> {
        const [settings, backups] = await Promise.all([
            this.options.commands.getSettings(),
            this.options.commands.listBackups(),
        ]);
        this.store(settings);
        this.options.onBackups(backups);
    }

    private store(settings: AutoBackupSettingsView): void {
        this.mirror = settings;
        this.options.onSettings(settings);
    }

    private now(): Date {
        return this.options.now ? this.options.now() : new Date();
    }
}

// The automatic-backup state of AppRoot: the settings, the history, what is busy, and the one
// scheduler that starts every run.
import { useCallback, useEffect, useRef, useState } from "react";
import {
    errorText,
    getAutoBackupSettings,
    importAutoBackup,
    listAutoBackups,
    runAutoBackup,
    updateAutoBackupSettings,
    type AutoBackupEntry,
    type AutoBackupRunResult,
    type AutoBackupSettingsInput,
    type AutoBackupSettingsView,
} from "../bridge/command-client";
import type { Notify } from "../common/toasts";
import { AutoBackupScheduler, type AutoBackupBusy } from "./auto-backup-scheduler";

export interface AutoBackupState {
    autoBackupSettings: AutoBackupSettingsView | null;
    autoBackups: AutoBackupEntry[];
    autoBackupBusy: AutoBackupBusy;
    requestAutoBackup: (reason: string) => Promise<AutoBackupRunResult | null>;
    updateAutoBackupSettings: (input: AutoBackupSettingsInput) => Promise<boolean>;
    restoreAutoBackup: (path: string) => Promise<boolean>;
}

export interface AutoBackupDeps {
    notify: Notify;
    reloadLists: () => Promise<void>;
    /** True until the connection and folder lists have loaded. */
    loading: boolean;
}

export function useAutoBackup(deps: AutoBackupDeps): AutoBackupState {
    const [settings, setSettings] = useState<AutoBackupSettingsView | null>(null);
    const [backups, setBackups] = useState<AutoBackupEntry[]>([]);
    const [busy, setBusy] = useState<AutoBackupBusy>(null);
    const latest = useRef(deps);
    latest.current = deps;

    const scheduler = useRef<AutoBackupScheduler | null>(null);
    if (scheduler.current === null) {
        scheduler.current = new AutoBackupScheduler({
            commands: {
                getSettings: getAutoBackupSettings,
                listBackups: listAutoBackups,
                run: runAutoBackup,
                updateSettings: updateAutoBackupSettings,
                restore: importAutoBackup,
            },
            notify: (message, tone) => latest.current.notify(message, tone),
            errorText,
            reloadLists: () => latest.current.reloadLists(),
            onSettings: setSettings,
            onBackups: setBackups,
            onBusy: setBusy,
        });
    }
    const current = scheduler.current;

    useEffect(() => {
        current.start();
        return () => current.dispose();
    }, [current]);
    useEffect(() => {
        void current.load();
    }, [current]);
    useEffect(() => {
        current.startupCheck(deps.loading);
    }, [current, deps.loading, settings, settings?.enabled, settings?.lastBackupDay]);

    const requestAutoBackup = useCallback((reason: string) => current.requestAutoBackup(reason), [current]);
    const updateSettings = useCallback(
        (input: AutoBackupSettingsInput) => current.updateSettings(input),
        [current],
    );
    const restore = useCallback((path: string) => current.restore(path), [current]);

    return {
        autoBackupSettings: settings,
        autoBackups: backups,
        autoBackupBusy: busy,
        requestAutoBackup,
        updateAutoBackupSettings: updateSettings,
        restoreAutoBackup: restore,
    };
}

// Public surface of the backup feature.
export { BackupDialog } from "./backup-dialog";
export { BackupSettingsTab } from "./backup-settings-tab";
export { useAutoBackup } from "./use-auto-backup";

// Public surface of the backup feature.
export { BackupDialog } from "./backup-dialog";
export { BackupSettingsTab, type BackupSettingsTabProps } from "./backup-settings-tab";
export { useAutoBackup } from "./use-auto-backup";

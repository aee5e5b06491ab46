// Public surface of the backup feature.
export { BackupDialog } from "./backup-dialog";
export { BACKUP_TAB_SUBTITLE, BACKUP_TAB_TITLE } from "./backup-rules";
export { BackupSettingsTab, type BackupSettingsTabProps } from "./backup-settings-tab";
export { useAutoBackup } from "./use-auto-backup";

// The automatic-backup tab of the settings dialog: the switch, the folder, the retention, an
// immediate run and the history with restore. It holds only the retention text; everything
// else comes in through its props and goes out through its callbacks.
import { useEffect, useRef, useState } from "react";
import { ArchiveRestore, FolderOpen, HardDrive, LoaderCircle, RefreshCw, RotateCcw } from "lucide-react";
import {
    pickAutoBackupFolder,
    type AutoBackupEntry,
    type AutoBackupSettingsInput,
    type AutoBackupSettingsView,
} from "../bridge/command-client";
import type { AutoBackupBusy } from "./auto-backup-scheduler";
import {
    RETENTION_MAX,
    RETENTION_MIN,
    formatBackupSize,
    parseRetentionText,
    shortDateTime,
    shortTime,
} from "./backup-rules";
import "./backup.css";

export interface BackupSettingsTabProps {
    autoBackupSettings: AutoBackupSettingsView | null;
    autoBackups: AutoBackupEntry[];
    autoBackupBusy: AutoBackupBusy;
    /** True when saved. */
    onUpdateAutoBackupSettings: (input: AutoBackupSettingsInput) => Promise<boolean>;
    /** Requests a run with the reason "manual". */
    onRunAutoBackup: () => void;
    /** True when restored. */
    onRestoreAutoBackup: (path: string) => Promise<boolean>;
    /** Closes the settings dialog and opens the manual export / import dialog. */
    onOpenBackup: () => void;
}

export function BackupSettingsTab(props: BackupSettingsTabProps) {
    const settings = props.autoBackupSettings;
    const stored = settings?.retentionDays ?? 7;
    const [retentionText, setRetentionText] = useState(String(stored));
    const [fieldError, setFieldError] = useState<string | null>(null);
    const saving = useRef(false);

    useEffect(() => {
        setRetentionText(String(stored));
        setFieldError(null);
    }, [stored]);

    if (!settings) {
        return (
            <div className="backup-settings is-loading" data-testid="backup-settings-tab">
                <LoaderCircle size={18} className="spin" />
                <span>正在读取自动备份设置…</span>
            </div>
        );
    }
    const current: AutoBackupSettingsView = settings;
    const disabled = props.autoBackupBusy !== null;

    function send(change: Partial<AutoBackupSettingsInput>): Promise<boolean> {
        return props.onUpdateAutoBackupSettings({
            enabled: current.enabled,
            directory: current.usesDefaultDirectory ? null : current.directory,
            retentionDays: current.retentionDays,
            ...change,
        });
    }

    async function saveRetention() {
        if (saving.current) return;
        const days = parseRetentionText(retentionText);
        if (days === null) {
            setFieldError(`请输入 ${RETENTION_MIN} - ${RETENTION_MAX} 天`);
            return;
        }
        if (days === current.retentionDays) {
            setFieldError(null);
            return;
        }
        saving.current = true;
        try {
            if (!(await send({ retentionDays: days }))) setRetentionText(String(current.retentionDays));
        } finally {
            saving.current = false;
        }
    }

    async function chooseFolder() {
        try {
            const folder = await pickAutoBackupFolder(current.directory);
            if (folder) await send({ directory: folder });
        } catch (failure) {
            setFieldError(`选择目录失败：${String(failure)}`);
        }
    }

    return (
        <div className="backup-settings" data-testid="backup-settings-tab">
            <section className="backup-card">
                <header className="backup-card-header">
                    <HardDrive size={18} />
                    <div>
                        <strong>每日自动滚动备份</strong>
                        <span>一天一个文件 · 默认保留 {current.retentionDays} 天</span>
                    </div>
                    <button
                        type="button"
                        role="switch"
                        aria-checked={current.enabled}
                        className={current.enabled ? "backup-switch is-on" : "backup-switch"}
                        disabled={disabled}
                        onClick={() => void send({ enabled: !current.enabled })}
                        data-testid="auto-backup-switch"
                    >
                        <span className="backup-switch-knob" />
                        {current.enabled ? "已开启" : "已关闭"}
                    </button>
                </header>
                <p className="backup-card-text">
                    备份每天写入 <code>YYYY-MM-DD/vaxel-ssh-YYYY-MM-DD.vaxelbackup</code>
                    。 新增或删除 SSH 连接时会立即刷新今天的备份；过期日期文件夹中的 Vaxel 备份会自动清理。
                    文件使用本机系统凭据存储中随机密钥进行 AES-256-GCM 加密，仍建议定期用下方“手动导出”做一份可迁移的备份。
                </p>

                <div className="backup-row">
                    <span className="field-label">存放位置</span>
                    <code className="backup-path" title={current.directory} data-testid="auto-backup-directory">
                        {current.directory}
                    </code>
                    <button
                        type="button"
                        className="button secondary small"
                        disabled={disabled}
                        onClick={() => void chooseFolder()}
                        data-testid="auto-backup-choose-folder"
                    >
                        <FolderOpen size={14} />
                        选择位置
                    </button>
                    {!current.usesDefaultDirectory && (
                        <button
                            type="button"
                            className="button ghost small"
                            title={`恢复为默认目录：${current.defaultDirectory}`}
                            disabled={disabled}
                            onClick={() => void send({ directory: null })}
                            data-testid="auto-backup-default-folder"
                        >
                            <RotateCcw size={14} />
                            恢复默认
                        </button>
                    )}
                </div>
                <span className="field-hint">
                    {current.usesDefaultDirectory
                        ? `默认位置按系统区分（Windows 为 %LOCALAPPDATA%，macOS 为 Application Support，Linux 为 ~/.local/share）：${current.defaultDirectory}`
                        : "正在使用自定义目录；只会清理形如 YYYY-MM-DD 且包含 Vaxel 自动备份文件的子目录。"}
                </span>

                <div className="backup-row">
                    <span className="field-label">保留天数</span>
                    <input
                        type="number"
                        className="backup-retention"
                        min={RETENTION_MIN}
                        max={RETENTION_MAX}
                        value={retentionText}
                        disabled={disabled}
                        onChange={(event) => {
                            setRetentionText(event.target.value);
                            setFieldError(null);
                        }}
                        onBlur={() => void saveRetention()}
                        onKeyDown={(event) => {
                            if (event.key === "Enter") {
                                event.preventDefault();
                                void saveRetention();
                            }
                        }}
                        data-testid="auto-backup-retention"
                    />
                    <span>天</span>
                    {retentionText !== String(current.retentionDays) && (
                        <button
                            type="button"
                            className="button secondary small"
                            disabled={disabled}
                            onMouseDown={(event) => event.preventDefault()}
                            onClick={() => void saveRetention()}
                            data-testid="auto-backup-retention-save"
                        >
                            保存
                        </button>
                    )}
                </div>
                {fieldError && (
                    <span className="field-error" role="alert" data-testid="auto-backup-field-error">
                        {fieldError}
                    </span>
                )}

                <div className="backup-row">
                    <span className="field-label">最近备份</span>
                    <span data-testid="auto-backup-last">
                        {current.lastBackupAt === null ? "尚未备份" : shortDateTime(current.lastBackupAt)}
                        {current.lastBackupDay && <small> {current.lastBackupDay} 的备份</small>}
                    </span>
                    <button
                        type="button"
                        className="button primary small"
                        title="立即刷新今天的自动备份"
                        disabled={disabled}
                        onClick={props.onRunAutoBackup}
                        data-testid="auto-backup-run"
                    >
                        <RefreshCw size={14} className={props.autoBackupBusy === "running" ? "spin" : undefined} />
                        立即备份
                    </button>
                </div>
            </section>

            <section className="backup-card">
                <header className="backup-card-header">
                    <ArchiveRestore size={18} />
                    <div>
                        <strong>自动备份历史</strong>
                        <span>共 {props.autoBackups.length} 份 · 点击恢复会合并到当前配置，不覆盖现有连接</span>
                    </div>
                    <button
                        type="button"
                        className="button secondary small"
                        disabled={disabled}
                        onClick={props.onOpenBackup}
                        data-testid="auto-backup-open-manual"
                    >
                        手动导出 / 导入
                    </button>
                </header>
                {props.autoBackups.length === 0 ? (
                    <p className="backup-empty">还没有自动备份。开启自动备份后，这里会出现按天保存的加密备份。</p>
                ) : (
                    <ul className="backup-history" data-testid="auto-backup-history">
                        {props.autoBackups.map((entry) => (
                            <li key={entry.path} data-testid="auto-backup-entry" data-day={entry.day}>
                                <strong>{entry.day}</strong>
                                <span>
                                    {formatBackupSize(entry.sizeBytes)} · {shortTime(entry.modifiedAt)}
                                </span>
                                <button
                                    type="button"
                                    className="button ghost small"
                                    title={`从 ${entry.day} 的自动备份恢复`}
                                    disabled={disabled}
                                    onClick={() => void props.onRestoreAutoBackup(entry.path)}
                                    data-testid="auto-backup-restore"
                                >
                                    <RotateCcw
                                        size={14}
                                        className={props.autoBackupBusy === "restore" ? "spin" : undefined}
                                    />
                                    恢复
                                </button>
                            </li>
                        ))}
                    </ul>
                )}
            </section>
            <p className="backup-strip">
                自动备份密钥保存在本机系统凭据管理器里，因此只适合在这台电脑上恢复。
                更换电脑前，请用“手动导出 / 导入”设置一个可迁移的备份密码。
            </p>
        </div>
    );
}

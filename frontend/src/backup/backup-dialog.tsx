// The manual encrypted export and the import that merges a backup into the current data.
import { useId, useRef, useState, type FormEvent } from "react";
import {
    CheckCircle2,
    Download,
    FileLock2,
    LoaderCircle,
    ShieldCheck,
    Upload,
    X,
} from "lucide-react";
import {
    errorText,
    exportBackup,
    importBackup,
    pickBackupExportTarget,
    pickBackupImportFile,
    type Connection,
    type ExportBackupResult,
    type Folder,
    type ImportBackupResult,
} from "../bridge/command-client";
import { useModalEscape } from "../dialogs/modal-stack";
import { defaultExportFileName } from "./backup-days";
import { BackupPasswordField } from "./backup-password-field";
import {
    BACKUP_PASSWORD_MIN,
    backupPasswordLength,
    confirmHint,
    exportNotice,
    exportSummary,
    importNotice,
    importSummary,
    lastPathSegment,
    withBackupExtension,
} from "./backup-rules";
import "./backup.css";

export interface BackupDialogProps {
    connections: Connection[];
    folders: Folder[];
    onClose: () => void;
    onNotify: (message: string, tone?: "success" | "error" | "info") => void;
    /** Reloads the lists and requests an automatic run; awaited after an import that added any. */
    onImported: () => Promise<void>;
}

type Tab = "export" | "import";
type Busy = null | "pick" | "export" | "import";
export function BackupDialog(props: BackupDialogProps) {
    const [tab, setTab] = useState<Tab>("export");
    const [password, setPassword] = useState("");
    const [confirmation, setConfirmation] = useState("");
    const [showExport, setShowExport] = useState(false);
    const [includeSecrets, setIncludeSecrets] = useState(true);
    const [importPath, setImportPath] = useState("");
    const [importPassword, setImportPassword] = useState("");
    const [showImport, setShowImport] = useState(false);
    const [busy, setBusy] = useState<Busy>(null);
    const [error, setError] = useState<string | null>(null);
    const [exported, setExported] = useState<(ExportBackupResult & { includeSecrets: boolean }) | null>(null);
    const [imported, setImported] = useState<ImportBackupResult | null>(null);
    const titleId = useId();
    const card = useRef<HTMLDivElement>(null);
    // A second press while a call is on its way finds this set before React has re-rendered.
    const working = useRef(false);

    const close = () => {
        if (busy === null) props.onClose();
    };
    useModalEscape(close, card);

    const begin = (next: Busy) => {
        working.current = next !== null;
        setBusy(next);
    };

    function switchTab(next: Tab) {
        if (busy !== null) return;
        setTab(next);
        setError(null);
    }

    async function submitExport(event: FormEvent) {
        event.preventDefault();
        if (working.current) return;
        setError(null);
        setExported(null);
        if (backupPasswordLength(password) < BACKUP_PASSWORD_MIN) {
            setError("备份密码至少需要 8 个字符。");
            return;
        }
        if (confirmation !== password) {
            setError("两次输入的备份密码不一致。");
            return;
        }
        begin("pick");
        try {
            let chosen: string | null;
            try {
                chosen = await pickBackupExportTarget(defaultExportFileName());
            } catch (failure) {
                setError(`无法打开保存对话框：${errorText(failure)}`);
                return;
            }
            if (!chosen) return;
            begin("export");
            const result = await exportBackup(withBackupExtension(chosen), password, includeSecrets);
            setExported({ ...result, includeSecrets });
            setPassword("");
            setConfirmation("");
            props.onNotify(exportNotice(result, includeSecrets), "success");
        } catch (failure) {
            setError(errorText(failure));
        } finally {
            begin(null);
        }
    }

    async function chooseImportFile() {
        if (working.current) return;
        begin("pick");
        try {
            const chosen = await pickBackupImportFile();
            if (chosen) {
                setImportPath(chosen);
                setImported(null);
            }
        } catch (failure) {
            setError(`无法打开文件选择器：${errorText(failure)}`);
        } finally {
            begin(null);
        }
    }

    async function submitImport(event: FormEvent) {
        event.preventDefault();
        if (working.current) return;
        setError(null);
        setImported(null);
        if (!importPath) {
            setError("请先选择要导入的备份文件。");
            return;
        }
        if (!importPassword) {
            setError("请输入导出备份时设置的密码。");
            return;
        }
        begin("import");
        try {
            const result = await importBackup(importPath, importPassword);
            setImported(result);
            setImportPassword("");
            if (result.importedConnections > 0 || result.importedFolders > 0) await props.onImported();
            const notice = importNotice(result);
            props.onNotify(notice.message, notice.tone);
        } catch (failure) {
            setError(errorText(failure));
        } finally {
            begin(null);
        }
    }

    const idle = busy === null;
    const errorLine = error && (
        <div className="dialog-error" role="alert" data-testid="backup-error">
            <span>{error}</span>
        </div>
    );

    return (
        <div
            className="modal-backdrop"
            onMouseDown={(event) => {
                if (event.target === event.currentTarget) close();
            }}
        >
            <div
                ref={card}
                className="modal-card backup-dialog"
                role="dialog"
                aria-modal="true"
                aria-labelledby={titleId}
                data-testid="backup-dialog"
            >
                <header className="modal-header">
                    <div className="modal-heading">
                        <h2 id={titleId}>备份与恢复</h2>
                        <p>加密导出连接配置、文件夹、主机指纹和可选凭据；导入时合并到当前数据</p>
                    </div>
                    <button
                        type="button"
                        className="icon-button modal-close"
                        aria-label="关闭备份与恢复"
                        title="关闭备份与恢复"
                        disabled={!idle}
                        onClick={close}
                    >
                        <X size={16} />
                    </button>
                </header>
                <div className="backup-tabs" role="tablist">
                    {(["export", "import"] as const).map((name) => (
                        <button
                            key={name}
                            type="button"
                            role="tab"
                            aria-selected={tab === name}
                            className={tab === name ? "backup-tab is-active" : "backup-tab"}
                            disabled={!idle}
                            onClick={() => switchTab(name)}
                            data-testid={`backup-tab-${name}`}
                        >
                            {name === "export" ? <Download size={15} /> : <Upload size={15} />}
                            {name === "export" ? "导出加密备份" : "导入并恢复"}
                        </button>
                    ))}
                </div>

                {tab === "export" ? (
                    <form className="modal-form" onSubmit={submitExport} noValidate>
                        <div className="modal-body">
                            <div className="backup-summary">
                                <strong>
                                    将导出 {props.connections.length} 个连接、{props.folders.length} 个文件夹
                                </strong>
                                <span>同时包含已验证的主机指纹；备份文件本身全部加密，无法直接查看内容。</span>
                            </div>
                            <BackupPasswordField
                                label="设置备份密码"
                                value={password}
                                placeholder="至少 8 个字符"
                                autoComplete="new-password"
                                disabled={!idle}
                                shown={showExport}
                                onToggleShown={() => setShowExport((v) => !v)}
                                onChange={setPassword}
                                hint="忘记备份密码后无法恢复文件内容，请妥善保管。"
                                testId="backup-export-password"
                                eyeTestId="backup-export-eye"
                            />
                            <BackupPasswordField
                                label="确认备份密码"
                                value={confirmation}
                                placeholder="再次输入备份密码"
                                autoComplete="new-password"
                                disabled={!idle}
                                shown={showExport}
                                onChange={setConfirmation}
                                hint={confirmHint(password, confirmation)}
                                testId="backup-export-confirm"
                                hintTestId="backup-confirm-hint"
                            />
                            <button
                                type="button"
                                role="checkbox"
                                aria-checked={includeSecrets}
                                className={includeSecrets ? "backup-check is-checked" : "backup-check"}
                                disabled={!idle}
                                onClick={() => setIncludeSecrets((v) => !v)}
                                data-testid="backup-include-secrets"
                            >
                                <span className="backup-check-box">{includeSecrets && <CheckCircle2 size={14} />}</span>
                                <span>
                                    <strong>包含已保存的 SSH 密码与私钥口令</strong>
                                    <small>
                                        勾选后可从系统凭据管理器读取并加密进备份，导入到新电脑后可直接使用已保存的密码。
                                        关闭后仍会加密导出连接配置，但导入后需要重新输入密码 / 口令。
                                    </small>
                                </span>
                            </button>
                            <div className="backup-note">
                                <ShieldCheck size={16} />
                                <span>
                                    <strong>AES-256-GCM 认证加密</strong>
                                    <small>
                                        加密密钥由你的备份密码通过 PBKDF2-HMAC-SHA256（600,000 次迭代）和随机盐派生。
                                        没有备份密码无法解密或篡改备份内容。
                                    </small>
                                </span>
                            </div>
                            {exported && (
                                <div className="backup-result" data-testid="backup-export-result">
                                    <strong>加密备份已保存</strong>
                                    <span>{exportSummary(exported, exported.includeSecrets)}</span>
                                    <code>{exported.path}</code>
                                </div>
                            )}
                        </div>
                        <footer className="modal-footer">
                            {errorLine}
                            <button type="button" className="button ghost" disabled={!idle} onClick={close}>
                                关闭
                            </button>
                            <button
                                type="submit"
                                className="button primary"
                                disabled={!idle}
                                data-testid="backup-export-submit"
                            >
                                {busy === "export" || busy === "pick" ? (
                                    <LoaderCircle size={15} className="spin" />
                                ) : (
                                    <Download size={15} />
                                )}
                                {busy === "pick"
                                    ? "请选择保存位置…"
                                    : busy === "export"
                                      ? "正在加密并写入…"
                                      : "选择位置并导出加密备份"}
                            </button>
                        </footer>
                    </form>
                ) : (
                    <form className="modal-form" onSubmit={submitImport} noValidate>
                        <div className="modal-body">
                            <div className="backup-step">
                                <span className="backup-step-number">1</span>
                                <span>
                                    <strong>选择加密备份文件</strong>
                                    <small>文件扩展名通常为 .vaxelbackup；选择后输入导出时设置的备份密码。</small>
                                </span>
                            </div>
                            <div
                                className={importPath ? "backup-file has-file" : "backup-file"}
                                data-testid="backup-import-file"
                            >
                                <FileLock2 size={16} />
                                <span title={importPath || undefined}>
                                    {importPath ? lastPathSegment(importPath) : "尚未选择备份文件"}
                                </span>
                                <button
                                    type="button"
                                    className="button secondary small"
                                    disabled={!idle}
                                    onClick={() => void chooseImportFile()}
                                    data-testid="backup-import-choose"
                                >
                                    {importPath ? "更换文件" : "选择备份文件…"}
                                </button>
                            </div>
                            <BackupPasswordField
                                label="备份密码"
                                value={importPassword}
                                placeholder="输入导出备份时设置的密码"
                                autoComplete="current-password"
                                disabled={!idle}
                                shown={showImport}
                                onToggleShown={() => setShowImport((v) => !v)}
                                onChange={setImportPassword}
                                hint="密码只在本次解密时使用，不会保存到本机。"
                                testId="backup-import-password"
                                eyeTestId="backup-import-eye"
                            />
                            <div className="backup-note">
                                <ShieldCheck size={16} />
                                <span>
                                    <strong>合并导入，不会删除现有数据</strong>
                                    <small>
                                        备份中的连接 / 文件夹会新增到当前列表；与现有 ID 相同的项目会跳过，不覆盖当前配置。
                                        导入的连接如果包含已保存凭据，也会写入系统凭据管理器。
                                    </small>
                                </span>
                            </div>
                            {imported && (
                                <div className="backup-result" data-testid="backup-import-result">
                                    <strong>备份已成功解密并导入</strong>
                                    <span>{importSummary(imported)}</span>
                                </div>
                            )}
                        </div>
                        <footer className="modal-footer">
                            {errorLine}
                            <button type="button" className="button ghost" disabled={!idle} onClick={close}>
                                关闭
                            </button>
                            <button
                                type="submit"
                                className="button primary"
                                disabled={!idle || !importPath}
                                data-testid="backup-import-submit"
                            >
                                {busy === "import" ? <LoaderCircle size={15} className="spin" /> : <Upload size={15} />}
                                {busy === "import" ? "正在解密并导入…" : "解密并导入备份"}
                            </button>
                        </footer>
                    </form>
                )}
            </div>
        </div>
    );
}

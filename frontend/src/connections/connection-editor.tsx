// Creates or edits a saved connection. Validation runs on the client with the back end's texts;
// a failure of the save comes back here and is shown in the footer.
import { useId, useState, type FormEvent } from "react";
import { Eye, EyeOff, FolderOpen, KeyRound, LoaderCircle, Lock } from "lucide-react";
import {
    errorText,
    pickPrivateKeyFile,
    type AuthType,
    type Connection,
    type ConnectionInput,
    type Folder,
} from "../bridge/command-client";
import { TtyFaceImage } from "../common/tty-face";
import {
    buildConnectionInput,
    filterPortInput,
    initialEditorForm,
    validateEditorForm,
    type ConnectionDraft,
    type EditorForm,
} from "./connection-editor-model";
import { DialogError, ModalFrame } from "../dialogs/modal-frame";

export interface ConnectionEditorProps {
    mode: "create" | "edit";
    connection?: Connection | null;
    draft?: ConnectionDraft | null;
    folders: Folder[];
    onClose: () => void;
    onSubmit: (input: ConnectionInput, connectAfter: boolean) => Promise<void>;
}

type Busy = null | "save" | "connect";

export function ConnectionEditor(props: ConnectionEditorProps) {
    const editing = props.mode === "edit" && props.connection ? props.connection : null;
    const [form, setForm] = useState<EditorForm>(() =>
        initialEditorForm(props.mode, props.connection, props.draft),
    );
    const [showSecrets, setShowSecrets] = useState(false);
    const [error, setError] = useState<string | null>(null);
    const [busy, setBusy] = useState<Busy>(null);
    const [choosing, setChoosing] = useState(false);
    const titleId = useId();
    const disabled = busy !== null || choosing;
    const hasSavedPassword = Boolean(editing?.hasPassword);
    const hasSavedPassphrase = Boolean(editing?.hasPassphrase);
    const focusPassword = form.host !== "" && form.authType === "password";

    const update = (change: Partial<EditorForm>) => setForm((current) => ({ ...current, ...change }));

    async function submit(connectAfter: boolean) {
        if (disabled) return;
        const problem = validateEditorForm(form, hasSavedPassword);
        if (problem) {
            setError(problem);
            return;
        }
        setError(null);
        setBusy(connectAfter ? "connect" : "save");
        try {
            await props.onSubmit(buildConnectionInput(form, editing?.id ?? null), connectAfter);
        } catch (failure) {
            setError(errorText(failure));
            setBusy(null);
        }
    }

    async function chooseKeyFile() {
        if (disabled) return;
        setChoosing(true);
        setError(null);
        try {
            const path = await pickPrivateKeyFile();
            if (path) update({ keyPath: path, authType: "key" });
        } catch (failure) {
            setError(`无法打开文件选择器：${errorText(failure)}`);
        } finally {
            setChoosing(false);
        }
    }

    function setAuthType(authType: AuthType) {
        setError(null);
        update({ authType });
    }

    const onFormSubmit = (event: FormEvent) => {
        event.preventDefault();
        void submit(true);
    };

    const secretType = showSecrets ? "text" : "password";
    const toggleSecrets = (
        <button
            type="button"
            className="icon-button field-addon"
            tabIndex={-1}
            onClick={() => setShowSecrets((value) => !value)}
            aria-label={
                form.authType === "password"
                    ? showSecrets ? "隐藏密码" : "显示密码"
                    : showSecrets ? "隐藏口令" : "显示口令"
            }
            title={
                form.authType === "password"
                    ? showSecrets ? "隐藏密码" : "显示密码"
                    : showSecrets ? "隐藏口令" : "显示口令"
            }
        >
            {showSecrets ? <EyeOff size={15} /> : <Eye size={15} />}
        </button>
    );

    return (
        <ModalFrame
            titleId={titleId}
            title={editing ? "编辑 SSH 连接" : "新建 SSH 连接"}
            subtitle={editing ? "更新后的配置将用于之后建立的连接" : "填写服务器信息，保存后即可打开终端"}
            busy={disabled}
            onClose={props.onClose}
            className="connection-editor"
            testId="connection-editor"
        >
            <form className="modal-form" onSubmit={onFormSubmit} noValidate>
                <fieldset className="modal-body" disabled={disabled}>
                    <label className="field">
                        <span className="field-label">
                            连接名称 <em className="field-optional">可选</em>
                        </span>
                        <input
                            type="text"
                            value={form.name}
                            maxLength={60}
                            autoComplete="off"
                            spellCheck={false}
                            placeholder="例如：生产服务器、我的实验室"
                            onChange={(event) => update({ name: event.target.value })}
                            data-testid="editor-name"
                        />
                        <span className="field-hint">留空时将使用用户名和主机地址作为名称</span>
                    </label>
                    <div className="field-row">
                        <label className="field grow">
                            <span className="field-label">主机地址</span>
                            <input
                                type="text"
                                value={form.host}
                                autoFocus={!focusPassword}
                                autoComplete="off"
                                spellCheck={false}
                                placeholder="192.168.1.10 或 server.example.com"
                                onChange={(event) => update({ host: event.target.value })}
                                data-testid="editor-host"
                            />
                        </label>
                        <label className="field port">
                            <span className="field-label">端口</span>
                            <input
                                type="text"
                                inputMode="numeric"
                                value={form.port}
                                autoComplete="off"
                                spellCheck={false}
                                placeholder="22"
                                onChange={(event) => update({ port: filterPortInput(event.target.value) })}
                                data-testid="editor-port"
                            />
                        </label>
                    </div>
                    <label className="field">
                        <span className="field-label">用户名</span>
                        <input
                            type="text"
                            value={form.username}
                            autoComplete="off"
                            spellCheck={false}
                            placeholder="root"
                            onChange={(event) => update({ username: event.target.value })}
                            data-testid="editor-username"
                        />
                    </label>
                    <label className="field">
                        <span className="field-label">
                            所属文件夹 <em className="field-optional">可选</em>
                        </span>
                        <select
                            value={form.folderId}
                            onChange={(event) => update({ folderId: event.target.value })}
                            data-testid="editor-folder"
                        >
                            <option value="">未分组</option>
                            {props.folders.map((folder) => (
                                <option key={folder.id} value={folder.id}>
                                    {folder.name}
                                </option>
                            ))}
                        </select>
                        <span className="field-hint">选择文件夹后，这个连接会归入左侧对应的文件夹</span>
                    </label>
                    <div className="field">
                        <span className="field-label">认证方式</span>
                        <div className="auth-toggle">
                            <button
                                type="button"
                                aria-pressed={form.authType === "password"}
                                className={form.authType === "password" ? "auth-option active" : "auth-option"}
                                onClick={() => setAuthType("password")}
                                data-testid="editor-auth-password"
                            >
                                <Lock size={16} />
                                <strong>密码认证</strong>
                                <span>使用用户名与密码登录</span>
                            </button>
                            <button
                                type="button"
                                aria-pressed={form.authType === "key"}
                                className={form.authType === "key" ? "auth-option active" : "auth-option"}
                                onClick={() => setAuthType("key")}
                                data-testid="editor-auth-key"
                            >
                                <KeyRound size={16} />
                                <strong>私钥认证</strong>
                                <span>使用本地 SSH 私钥登录</span>
                            </button>
                        </div>
                    </div>
                    {form.authType === "password" ? (
                        <label className="field">
                            <span className="field-label">SSH 密码</span>
                            <span className="field-with-addon">
                                <input
                                    type={secretType}
                                    value={form.password}
                                    autoFocus={focusPassword}
                                    autoComplete="new-password"
                                    spellCheck={false}
                                    placeholder={hasSavedPassword ? "已安全保存，留空则保持不变" : "输入该账号的 SSH 密码"}
                                    onChange={(event) => update({ password: event.target.value })}
                                    data-testid="editor-password"
                                />
                                {toggleSecrets}
                            </span>
                            <span className="field-hint">
                                {hasSavedPassword
                                    ? "已保存的密码不会显示；如需更换，请输入新密码。"
                                    : "密码将保存到系统凭据管理器，不会明文写入配置文件。"}
                            </span>
                        </label>
                    ) : (
                        <>
                            <label className="field">
                                <span className="field-label">私钥文件</span>
                                <span className="field-with-addon">
                                    <input
                                        type="text"
                                        value={form.keyPath}
                                        autoComplete="off"
                                        spellCheck={false}
                                        placeholder="C:\Users\you\.ssh\id_ed25519 或 ~/.ssh/id_ed25519"
                                        onChange={(event) => update({ keyPath: event.target.value })}
                                        data-testid="editor-key-path"
                                    />
                                    <button type="button" className="button ghost small" onClick={chooseKeyFile}>
                                        {choosing ? <LoaderCircle size={14} className="spin" /> : <FolderOpen size={14} />}
                                        浏览
                                    </button>
                                </span>
                                <span className="field-hint">
                                    支持 OpenSSH 格式的 ed25519、RSA、ECDSA 私钥，可使用 ~ 表示用户目录。
                                </span>
                            </label>
                            <label className="field">
                                <span className="field-label">
                                    私钥口令 <em className="field-optional">可选</em>
                                </span>
                                <span className="field-with-addon">
                                    <input
                                        type={secretType}
                                        value={form.passphrase}
                                        autoComplete="new-password"
                                        spellCheck={false}
                                        placeholder={hasSavedPassphrase ? "已安全保存，留空则保持不变" : "私钥未加密时留空即可"}
                                        onChange={(event) => update({ passphrase: event.target.value })}
                                        data-testid="editor-passphrase"
                                    />
                                    {toggleSecrets}
                                </span>
                                <span className="field-hint">私钥生成时设置了口令才需要填写，口令同样会安全保存。</span>
                            </label>
                        </>
                    )}
                    <p className="editor-note">
                        密码与私钥口令保存在系统凭据管理器；服务器地址、端口、用户名等配置保存在本机应用数据目录。
                    </p>
                </fieldset>
                <footer className="modal-footer">
                    <DialogError message={error} face={<TtyFaceImage mood="error" size={20} />} />
                    <button type="button" className="button ghost" disabled={disabled} onClick={props.onClose}>
                        取消
                    </button>
                    <button
                        type="button"
                        className="button secondary"
                        disabled={disabled}
                        onClick={() => void submit(false)}
                        data-testid="editor-save"
                    >
                        {busy === "save" ? (
                            <>
                                <LoaderCircle size={15} className="spin" />
                                保存中…
                            </>
                        ) : editing ? (
                            "保存修改"
                        ) : (
                            "仅保存"
                        )}
                    </button>
                    <button type="submit" className="button primary" disabled={disabled} data-testid="editor-save-connect">
                        {busy === "connect" ? (
                            <>
                                <LoaderCircle size={15} className="spin" />
                                正在保存…
                            </>
                        ) : (
                            "保存并连接"
                        )}
                    </button>
                </footer>
            </form>
        </ModalFrame>
    );
}

// The AI tab of the settings: base URL, model and API key, with three presets. The host saves;
// the form only checks that nothing required is empty.
import { useEffect, useState, type FormEvent } from "react";
import { Eye, EyeOff, Info, KeyRound, LoaderCircle, Save } from "lucide-react";
import type { AiSettingsInput, AiSettingsView } from "../bridge/command-client";
import { AI_PROVIDER_PRESETS, DEFAULT_AI_BASE_URL, DEFAULT_AI_MODEL, checkSettingsForm } from "./assistant-rules";
import "./assistant.css";

export interface AiSettingsFormProps {
    /** The host's view, or null until it has loaded. */
    settings: AiSettingsView | null;
    /** A save is running. */
    busy: boolean;
    /** Saves; true on success, false after the host has shown the failure. */
    onSave: (input: AiSettingsInput) => Promise<boolean>;
}

export function AiSettingsForm(props: AiSettingsFormProps) {
    const { settings, busy } = props;
    const [baseUrl, setBaseUrl] = useState(settings?.baseUrl ?? DEFAULT_AI_BASE_URL);
    const [model, setModel] = useState(settings?.model ?? DEFAULT_AI_MODEL);
    const [apiKey, setApiKey] = useState("");
    const [showKey, setShowKey] = useState(false);
    const [clearKey, setClearKey] = useState(false);
    const [error, setError] = useState<string | null>(null);
    const hasKey = settings?.hasApiKey === true;

    const viewBaseUrl = settings?.baseUrl;
    const viewModel = settings?.model;
    useEffect(() => {
        if (viewBaseUrl === undefined || viewModel === undefined) return;
        setBaseUrl(viewBaseUrl);
        setModel(viewModel);
    }, [viewBaseUrl, viewModel]);

    const submit = async (event: FormEvent) => {
        event.preventDefault();
        if (busy) return;
        const checked = checkSettingsForm({ baseUrl, model, apiKey, clearApiKey: clearKey });
        if (!checked.ok) {
            setError(checked.error);
            return;
        }
        setError(null);
        if (await props.onSave(checked.input)) {
            setApiKey("");
            setClearKey(false);
        }
    };

    return (
        <div className="ai-settings" data-testid="ai-settings-form">
            <div className="ai-settings-head">
                <KeyRound size={18} aria-hidden="true" />
                <div>
                    <strong>OpenAI 兼容 Chat Completions 接口</strong>
                    <small>API Key 只保存在系统凭据管理器中，不会写入配置文件或发送给其他服务</small>
                </div>
            </div>
            <p className="ai-settings-intro">
                支持 OpenAI、DeepSeek、Ollama 等兼容服务。终端上下文由你手动勾选是否附带；AI 返回的命令不会自动执行，
                需要你在对话里点击“发送到终端”确认。
            </p>
            <div className="ai-presets">
                {AI_PROVIDER_PRESETS.map((preset) => (
                    <button
                        key={preset.id}
                        type="button"
                        className="button small"
                        title={`${preset.baseUrl} · ${preset.model}`}
                        disabled={busy}
                        onClick={() => {
                            setBaseUrl(preset.baseUrl);
                            setModel(preset.model);
                            setError(null);
                        }}
                        data-testid={`ai-preset-${preset.id}`}
                    >
                        {preset.label}
                    </button>
                ))}
            </div>
            <form className="ai-settings-form" onSubmit={(event) => void submit(event)}>
                <label className="field">
                    <span>API Base URL</span>
                    <input
                        type="url"
                        value={baseUrl}
                        placeholder={DEFAULT_AI_BASE_URL}
                        disabled={busy}
                        spellCheck={false}
                        autoComplete="off"
                        onChange={(event) => setBaseUrl(event.target.value)}
                        data-testid="ai-base-url"
                    />
                    <small className="ai-hint">
                        填写到 /v1 之类的版本前缀即可，实际会请求 <code>Base URL/chat/completions</code>。
                    </small>
                </label>
                <label className="field">
                    <span>模型名称</span>
                    <input
                        type="text"
                        value={model}
                        placeholder={DEFAULT_AI_MODEL}
                        disabled={busy}
                        spellCheck={false}
                        autoComplete="off"
                        onChange={(event) => setModel(event.target.value)}
                        data-testid="ai-model"
                    />
                </label>
                <label className="field">
                    <span className="ai-key-label">
                        API Key
                        {hasKey && <span className="badge live">已保存在系统凭据管理器</span>}
                    </span>
                    <span className="ai-key-row">
                        <input
                            type={showKey ? "text" : "password"}
                            value={apiKey}
                            placeholder={hasKey ? "留空保持当前 Key" : "粘贴 API Key"}
                            disabled={busy}
                            spellCheck={false}
                            autoComplete="off"
                            onChange={(event) => setApiKey(event.target.value)}
                            data-testid="ai-api-key"
                        />
                        <button
                            type="button"
                            className="icon-button"
                            title={showKey ? "隐藏 API Key" : "显示 API Key"}
                            aria-label={showKey ? "隐藏 API Key" : "显示 API Key"}
                            disabled={busy}
                            onClick={() => setShowKey((shown) => !shown)}
                        >
                            {showKey ? <EyeOff size={15} /> : <Eye size={15} />}
                        </button>
                    </span>
                </label>
                {hasKey && (
                    <label className="ai-clear-key">
                        <input
                            type="checkbox"
                            checked={clearKey}
                            disabled={busy}
                            onChange={(event) => setClearKey(event.target.checked)}
                            data-testid="ai-clear-key"
                        />
                        清除已保存的 API Key（之后需要重新填写才能继续使用 AI）
                    </label>
                )}
                {error && (
                    <div className="ai-error" role="alert" data-testid="ai-settings-error">
                        {error}
                    </div>
                )}
                <button type="submit" className="button primary" disabled={busy} data-testid="ai-settings-save">
                    {busy ? <LoaderCircle size={14} className="spin" aria-hidden="true" /> : <Save size={14} aria-hidden="true" />}
                    {busy ? "保存中…" : "保存 AI 设置"}
                </button>
            </form>
            <div className="ai-settings-note">
                <Info size={15} aria-hidden="true" />
                <span>
                    AI 操作采用“先建议、再确认”：返回的可执行命令会出现在对话的代码块中，点击“发送到终端”才会写入当前已连接的 SSH 终端。终端里的输出可能包含不可信文本，系统提示已要求 AI 只把它当分析数据。
                </span>
            </div>
        </div>
    );
}

// The AI side panel of a terminal workspace: a conversation about the focused terminal. The
// model's commands run only when the user sends a block to the terminal.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Bot, LoaderCircle, MessageSquarePlus, SendHorizontal, Settings2, X } from "lucide-react";
import { aiChat, errorText, type AiSettingsView } from "../bridge/command-client";
import type { Notify } from "../common/toasts";
import { readTerminalOutput } from "../terminal";
import { AiMessageText } from "./ai-message-text";
import {
    CONTEXT_LINES,
    CONTROL_REFUSED_TEXT,
    buildSystemPrompt,
    cutContext,
    multiLineConfirmText,
    nextMessageId,
    prepareCommand,
    requestMessages,
    type PanelMessage,
} from "./assistant-rules";
import "./assistant.css";

export interface AiAssistantPanelProps {
    activeSessionId: string | null;
    activeSessionLabel: string | null;
    aiSettings: AiSettingsView | null;
    onOpenSettings: () => void;
    onRunCommand: (sessionId: string, command: string) => Promise<void>;
    onClose: () => void;
    onNotify: Notify;
}

const GREETING =
    "你好，我是 Vaxel SSH 的 AI 终端助手。可以帮你解释当前终端状态、分析报错、给出下一条命令。命令会以代码块形式给出，确认后点击“发送到终端”再执行。";
const QUICK_PROMPTS = [
    "解释当前终端里的状态，并告诉我下一步建议。",
    "分析当前终端中的错误，给我修复步骤。",
    "根据当前目录和上下文，给我下一条最可能有用的命令。",
];
const NO_KEY_TEXT = "还没有配置 AI 的 API Key，请先打开 AI 设置。";
const NO_SESSION_TEXT = "当前没有已连接的终端会话";

// window.confirm answers with a promise in the app window (the dialog plugin replaces it).
async function confirmed(text: string): Promise<boolean> {
    return Boolean(await Promise.resolve(window.confirm(text)));
}

export function AiAssistantPanel(props: AiAssistantPanelProps) {
    const [conversation, setConversation] = useState<PanelMessage[]>([]);
    const [input, setInput] = useState("");
    const [busy, setBusy] = useState(false);
    const [includeContext, setIncludeContext] = useState(true);
    const [error, setError] = useState<string | null>(null);
    const busyRef = useRef(false);
    const mounted = useRef(true);
    const inputRef = useRef<HTMLTextAreaElement>(null);
    const endRef = useRef<HTMLDivElement>(null);
    const hasKey = props.aiSettings?.hasApiKey === true;

    useEffect(() => {
        mounted.current = true;
        return () => {
            mounted.current = false;
        };
    }, []);

    useEffect(() => {
        endRef.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
    }, [conversation, busy]);

    const send = useCallback(async () => {
        const text = input.trim();
        if (!text || busyRef.current) return;
        if (!hasKey) {
            setError(NO_KEY_TEXT);
            return;
        }
        const before = conversation;
        const next: PanelMessage[] = [...before, { id: nextMessageId(), role: "user", content: text }];
        setConversation(next);
        setInput("");
        setError(null);
        busyRef.current = true;
        setBusy(true);
        const sessionId = props.activeSessionId;
        const context =
            includeContext && sessionId ? cutContext(readTerminalOutput(sessionId, CONTEXT_LINES)) : "";
        const prompt = buildSystemPrompt({
            includeContext,
            activeSessionId: sessionId,
            sessionLabel: props.activeSessionLabel,
            context,
        });
        try {
            const reply = await aiChat(requestMessages(prompt, next), 0.2);
            if (!mounted.current) return;
            setConversation((list) => [...list, { id: nextMessageId(), role: "assistant", content: reply.content }]);
        } catch (failure) {
            if (!mounted.current) return;
            setConversation(before);
            setInput(text);
            setError(errorText(failure));
        } finally {
            busyRef.current = false;
            if (mounted.current) {
                setBusy(false);
                window.setTimeout(() => inputRef.current?.focus(), 40);
            }
        }
    }, [conversation, hasKey, includeContext, input, props.activeSessionId, props.activeSessionLabel]);

    const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
        if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            void send();
        }
    };

    const newConversation = async () => {
        if (conversation.length === 0 || busyRef.current) return;
        if (!(await confirmed("清空当前 AI 对话记录？"))) return;
        // A question sent while the dialog stood open keeps its conversation.
        if (!mounted.current || busyRef.current) return;
        setConversation([]);
        setError(null);
    };

    const { activeSessionId, onNotify, onRunCommand } = props;
    const runCode = useCallback(
        async (code: string) => {
            if (!activeSessionId) {
                onNotify(NO_SESSION_TEXT, "info");
                throw new Error(NO_SESSION_TEXT);
            }
            const prepared = prepareCommand(code);
            if (!prepared.ok) {
                onNotify(CONTROL_REFUSED_TEXT, "error");
                throw new Error(CONTROL_REFUSED_TEXT);
            }
            // Several lines run one after another: the user sees all of them first.
            if (prepared.lines > 1 && !(await confirmed(multiLineConfirmText(prepared.command, prepared.lines)))) {
                throw new Error("cancelled");
            }
            await onRunCommand(activeSessionId, prepared.command);
        },
        [activeSessionId, onNotify, onRunCommand],
    );

    const runDisabled = !props.activeSessionId || busy;
    const model = props.aiSettings?.model || "OpenAI 兼容接口";
    return (
        <aside className="ai-panel" data-testid="ai-panel" aria-label="AI 助手">
            <header className="ai-panel-head">
                <Bot size={18} className="ai-panel-icon" aria-hidden="true" />
                <div className="ai-panel-title">
                    <strong>AI 助手</strong>
                    <small data-testid="ai-panel-model">
                        {props.activeSessionLabel ? `${model} · ${props.activeSessionLabel}` : model}
                    </small>
                </div>
                <button
                    type="button"
                    className="icon-button"
                    title="AI 模型与 API Key 设置"
                    aria-label="打开 AI 设置"
                    onClick={props.onOpenSettings}
                    data-testid="ai-panel-settings"
                >
                    <Settings2 size={15} />
                </button>
                <button
                    type="button"
                    className="icon-button"
                    title="新对话"
                    aria-label="新对话"
                    disabled={conversation.length === 0 || busy}
                    onClick={() => void newConversation()}
                    data-testid="ai-panel-new"
                >
                    <MessageSquarePlus size={15} />
                </button>
                <button
                    type="button"
                    className="icon-button"
                    title="关闭 AI 助手"
                    aria-label="关闭 AI 助手"
                    onClick={props.onClose}
                    data-testid="ai-panel-close"
                >
                    <X size={15} />
                </button>
            </header>

            {!hasKey && (
                <div className="ai-setup-banner" data-testid="ai-setup-banner">
                    <strong>先配置一个模型</strong>
                    <span>支持 OpenAI / DeepSeek 等兼容 Chat Completions 的服务。</span>
                    <button type="button" className="button secondary small" onClick={props.onOpenSettings}>
                        打开 AI 设置
                    </button>
                </div>
            )}

            <div className="ai-conversation" aria-live="polite" data-testid="ai-conversation">
                <div className="ai-bubble assistant greeting">
                    <AiMessageText content={GREETING} runDisabled={runDisabled} onRun={runCode} />
                </div>
                {conversation.map((message) =>
                    message.role === "user" ? (
                        <div key={message.id} className="ai-bubble user" data-testid="ai-message-user">
                            <p className="ai-text-part">{message.content}</p>
                        </div>
                    ) : (
                        <div key={message.id} className="ai-bubble assistant" data-testid="ai-message-assistant">
                            <AiMessageText content={message.content} runDisabled={runDisabled} onRun={runCode} />
                        </div>
                    ),
                )}
                {busy && (
                    <div className="ai-bubble assistant thinking" data-testid="ai-thinking">
                        <LoaderCircle size={14} className="spin" aria-hidden="true" />
                        <span>正在思考…</span>
                    </div>
                )}
                <div ref={endRef} />
            </div>

            {hasKey && conversation.length === 0 && (
                <div className="ai-quick-prompts">
                    {QUICK_PROMPTS.map((prompt) => (
                        <button
                            key={prompt}
                            type="button"
                            className="ai-quick-prompt"
                            disabled={busy}
                            onClick={() => {
                                setInput(prompt);
                                inputRef.current?.focus();
                            }}
                        >
                            {prompt}
                        </button>
                    ))}
                </div>
            )}

            {error && (
                <div className="ai-error" role="alert" data-testid="ai-error">
                    {error}
                </div>
            )}

            <div className="ai-composer">
                <textarea
                    ref={inputRef}
                    rows={3}
                    value={input}
                    disabled={busy}
                    spellCheck={false}
                    placeholder={
                        hasKey
                            ? "问 AI：解释当前终端、帮我修复错误、下一步做什么…（Ctrl+Enter 发送）"
                            : "请先在设置中配置 AI API Key…"
                    }
                    onChange={(event) => setInput(event.target.value)}
                    onKeyDown={onKeyDown}
                    data-testid="ai-input"
                />
                <div className="ai-composer-row">
                    <label className="ai-context-toggle">
                        <input
                            type="checkbox"
                            checked={includeContext}
                            onChange={(event) => setIncludeContext(event.target.checked)}
                            data-testid="ai-include-context"
                        />
                        附带当前终端输出
                    </label>
                    <button
                        type="button"
                        className="button primary small"
                        title="发送（Ctrl+Enter）"
                        disabled={busy || !input.trim() || !hasKey}
                        onClick={() => void send()}
                        data-testid="ai-send"
                    >
                        {busy ? (
                            <LoaderCircle size={13} className="spin" aria-hidden="true" />
                        ) : (
                            <SendHorizontal size={13} aria-hidden="true" />
                        )}
                        发送
                    </button>
                </div>
            </div>
        </aside>
    );
}

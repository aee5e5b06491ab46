// A suggested command: copy it, or send it to the focused terminal after the user's click.
import { useEffect, useRef, useState } from "react";
import { Check, Copy, LoaderCircle, SendHorizontal } from "lucide-react";

export interface AiCodeBlockProps {
    code: string;
    language: string;
    disabled: boolean;
    onRun: (code: string) => Promise<void>;
}

const SENT_MARK_MS = 1800;

export function AiCodeBlock(props: AiCodeBlockProps) {
    const [sending, setSending] = useState(false);
    const [sent, setSent] = useState(false);
    const mounted = useRef(true);
    const sentTimer = useRef<number | null>(null);

    useEffect(() => {
        mounted.current = true;
        return () => {
            mounted.current = false;
            if (sentTimer.current !== null) window.clearTimeout(sentTimer.current);
        };
    }, []);

    const clearSent = () => {
        if (sentTimer.current !== null) window.clearTimeout(sentTimer.current);
        sentTimer.current = null;
        setSent(false);
    };

    const copy = async () => {
        try {
            await navigator.clipboard.writeText(props.code);
            if (mounted.current) clearSent();
        } catch {
            // A refused clipboard changes nothing here.
        }
    };

    const run = async () => {
        if (sending || props.disabled) return;
        setSending(true);
        try {
            await props.onRun(props.code);
            if (!mounted.current) return;
            clearSent();
            setSent(true);
            sentTimer.current = window.setTimeout(() => {
                sentTimer.current = null;
                if (mounted.current) setSent(false);
            }, SENT_MARK_MS);
        } catch {
            // The caller has told the user; the block shows no mark.
        } finally {
            if (mounted.current) setSending(false);
        }
    };

    const disabled = props.disabled || sending;
    return (
        <div className="ai-code-block" data-testid="ai-code-block">
            <div className="ai-code-head">
                <span className="ai-code-language">{props.language.toUpperCase()}</span>
                <button type="button" className="ai-code-copy" title="复制这段命令" onClick={() => void copy()}>
                    <Copy size={12} aria-hidden="true" />
                    复制
                </button>
            </div>
            <pre className="ai-code-body">
                <code>{props.code}</code>
            </pre>
            <button
                type="button"
                className={sent ? "ai-code-run is-sent" : "ai-code-run"}
                disabled={disabled}
                title={
                    props.disabled
                        ? "当前没有已连接的终端会话可接收命令"
                        : "把这段命令发送到当前聚焦的 SSH 终端（相当于输入并回车）"
                }
                onClick={() => void run()}
                data-testid="ai-code-run"
            >
                {sending ? (
                    <LoaderCircle size={13} className="spin" aria-hidden="true" />
                ) : sent ? (
                    <Check size={13} aria-hidden="true" />
                ) : (
                    <SendHorizontal size={13} aria-hidden="true" />
                )}
                {sent ? "已发送到终端" : "发送到终端"}
            </button>
        </div>
    );
}

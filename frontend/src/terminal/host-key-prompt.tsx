// Modal in which the user trusts or refuses a server key the back end does not know yet.
import { useEffect, useRef, useState } from "react";
import { Check, Copy, Fingerprint, LoaderCircle, ShieldCheck } from "lucide-react";
import { TtyFaceImage } from "../common/tty-face";
import "./terminal.css";

export interface HostKeyRequest {
    sessionId: string;
    host: string;
    port: number;
    fingerprint: string;
    algorithm: string;
    changed: boolean;
    previousFingerprint?: string | null;
}

export interface HostKeyPromptProps {
    request: HostKeyRequest;
    onRespond: (accept: boolean) => Promise<unknown> | unknown;
}

type Answer = "accept" | "reject";

const COPY_MARK_MS = 1800;

export function HostKeyPrompt({ request, onRespond }: HostKeyPromptProps) {
    const [inFlight, setInFlight] = useState<Answer | null>(null);
    const [copied, setCopied] = useState(false);
    const inFlightRef = useRef<Answer | null>(null);
    const copyTimer = useRef<number | undefined>(undefined);
    const refuseButton = useRef<HTMLButtonElement>(null);
    const respondRef = useRef(onRespond);
    respondRef.current = onRespond;
    const changed = request.changed === true;

    const answer = (accept: boolean) => {
        // The ref guards against a second answer within the same tick (Escape twice).
        if (inFlightRef.current !== null) return;
        const kind: Answer = accept ? "accept" : "reject";
        inFlightRef.current = kind;
        setInFlight(kind);
        const settle = () => {
            inFlightRef.current = null;
            setInFlight(null);
        };
        Promise.resolve()
            .then(() => respondRef.current(accept))
            .then(settle, settle);
    };
    const answerRef = useRef(answer);
    answerRef.current = answer;

    useEffect(() => {
        // Trusting a key must be a deliberate choice: the refusal is what Enter hits first.
        refuseButton.current?.focus();
        const onKey = (event: KeyboardEvent) => {
            if (event.key !== "Escape") return;
            event.preventDefault();
            event.stopPropagation();
            answerRef.current(false);
        };
        window.addEventListener("keydown", onKey, true);
        return () => {
            window.removeEventListener("keydown", onKey, true);
            window.clearTimeout(copyTimer.current);
        };
    }, []);

    const copyFingerprint = async () => {
        try {
            await navigator.clipboard.writeText(request.fingerprint);
        } catch {
            return;
        }
        setCopied(true);
        window.clearTimeout(copyTimer.current);
        copyTimer.current = window.setTimeout(() => setCopied(false), COPY_MARK_MS);
    };

    const busy = inFlight !== null;
    const text = (value: unknown) => (value === null || value === undefined ? "" : String(value));

    return (
        <div className="modal-backdrop hostkey-backdrop" data-testid="host-key-backdrop">
            <div
                className={changed ? "hostkey-modal is-changed" : "hostkey-modal"}
                role="alertdialog"
                aria-modal="true"
                aria-labelledby="hostkey-title"
                aria-describedby="hostkey-description"
                data-testid="host-key-prompt"
                data-changed={changed ? "true" : "false"}
            >
                <div className="hostkey-head">
                    <TtyFaceImage mood={changed ? "error" : "wow"} size={46} />
                    <div>
                        <div className="hostkey-eyebrow">
                            {changed ? "SECURITY WARNING" : "HOST KEY VERIFICATION"}
                        </div>
                        <h2 id="hostkey-title">{changed ? "服务器主机密钥已变化" : "确认服务器身份"}</h2>
                    </div>
                </div>
                <p id="hostkey-description" className="hostkey-description">
                    {changed
                        ? "这台服务器返回的主机密钥与上次记录不一致。服务器重装、更换密钥或使用负载均衡时可能出现此情况；但也可能是中间人攻击。"
                        : "这是你第一次通过 Vaxel SSH 连接这台服务器。请核对下面的主机指纹是否与服务器管理员提供的一致。"}
                </p>
                <dl className="hostkey-facts">
                    <div>
                        <dt>目标服务器</dt>
                        <dd data-testid="host-key-target">
                            <strong>
                                {text(request.host)}:{text(request.port)}
                            </strong>
                        </dd>
                    </div>
                    <div>
                        <dt>密钥算法</dt>
                        <dd>
                            <code data-testid="host-key-algorithm">{text(request.algorithm)}</code>
                        </dd>
                    </div>
                </dl>
                {changed && request.previousFingerprint ? (
                    <div className="hostkey-fingerprint is-previous" data-testid="host-key-previous">
                        <div className="hostkey-fingerprint-head">
                            <span className="hostkey-old-dot" aria-hidden="true" />
                            <span>之前记录的指纹</span>
                        </div>
                        <code>{text(request.previousFingerprint)}</code>
                    </div>
                ) : null}
                <div className={changed ? "hostkey-fingerprint changed" : "hostkey-fingerprint"}>
                    <div className="hostkey-fingerprint-head">
                        <Fingerprint size={15} aria-hidden="true" />
                        <span>{changed ? "服务器现在返回的指纹" : "SHA256 主机指纹"}</span>
                        <button
                            type="button"
                            className="hostkey-copy"
                            onClick={() => void copyFingerprint()}
                            data-testid="host-key-copy"
                        >
                            {copied ? <Check size={13} aria-hidden="true" /> : <Copy size={13} aria-hidden="true" />}
                            {copied ? "已复制" : "复制"}
                        </button>
                    </div>
                    <code data-testid="host-key-fingerprint">{text(request.fingerprint)}</code>
                </div>
                {changed ? (
                    <div className="hostkey-note is-warning">
                        <TtyFaceImage mood="error" size={19} />
                        <span>
                            如果你没有预期服务器密钥发生变化，请不要继续。继续连接会信任新密钥并替换本机保存的旧记录。
                        </span>
                    </div>
                ) : (
                    <div className="hostkey-note">
                        <ShieldCheck size={16} aria-hidden="true" />
                        <span>确认后，指纹将保存在本机；下次连接会自动校验，不匹配时会中止并提醒。</span>
                    </div>
                )}
                <div className="hostkey-actions">
                    <button
                        ref={refuseButton}
                        type="button"
                        className="btn btn-secondary"
                        disabled={busy}
                        onClick={() => answer(false)}
                        data-testid="host-key-reject"
                    >
                        {inFlight === "reject" && <LoaderCircle size={15} className="spin" aria-hidden="true" />}
                        {changed ? "取消并断开" : "取消连接"}
                    </button>
                    <button
                        type="button"
                        className={changed ? "btn btn-danger" : "btn btn-primary"}
                        disabled={busy}
                        onClick={() => answer(true)}
                        data-testid="host-key-accept"
                    >
                        {inFlight === "accept" ? (
                            <LoaderCircle size={15} className="spin" aria-hidden="true" />
                        ) : (
                            <ShieldCheck size={15} aria-hidden="true" />
                        )}
                        {changed ? "仍然信任新密钥并继续" : "信任并继续连接"}
                    </button>
                </div>
            </div>
        </div>
    );
}

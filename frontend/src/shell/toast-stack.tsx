// Notifications at the bottom right, newest at the bottom.
import { X } from "lucide-react";
import type { AppIconMood } from "../bridge/bridge-types";
import { TtyFaceImage } from "../common/tty-face";
import type { Toast, ToastTone } from "../common/toasts";

const TOAST_FACE: Record<ToastTone, AppIconMood> = { success: "cat", error: "error", info: "wink" };

export function ToastStack(props: { toasts: Toast[]; onDismiss: (id: number) => void }) {
    return (
        <div className="toast-stack" aria-live="polite" data-testid="toast-stack">
            {props.toasts.map((toast) => (
                <div
                    key={toast.id}
                    className={`toast toast-${toast.tone}`}
                    data-testid="toast"
                    data-tone={toast.tone}
                >
                    <TtyFaceImage mood={TOAST_FACE[toast.tone]} size={30} />
                    <span className="toast-message">{toast.message}</span>
                    <button
                        type="button"
                        className="icon-button toast-close"
                        aria-label="关闭提示"
                        onClick={() => props.onDismiss(toast.id)}
                    >
                        <X size={14} />
                    </button>
                </div>
            ))}
        </div>
    );
}

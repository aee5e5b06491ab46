// Asks before something is deleted; the confirm action closes the dialog itself on success.
import { useId, useState, type ReactNode } from "react";
import { LoaderCircle } from "lucide-react";
import { TtyFaceImage } from "../common/tty-face";
import { ModalFrame } from "./modal-frame";

export interface ConfirmDialogProps {
    title: string;
    description: ReactNode;
    confirmLabel: string;
    busyLabel?: string;
    tone?: "primary" | "danger";
    onCancel: () => void;
    onConfirm: () => Promise<void>;
}

export function ConfirmDialog(props: ConfirmDialogProps) {
    const { tone = "primary", busyLabel = "处理中…" } = props;
    const [busy, setBusy] = useState(false);
    const titleId = useId();

    async function confirm() {
        if (busy) return;
        setBusy(true);
        try {
            await props.onConfirm();
        } catch {
            // The root reports failures itself; the dialog only ends its busy state.
        } finally {
            setBusy(false);
        }
    }

    return (
        <ModalFrame
            titleId={titleId}
            title={props.title}
            busy={busy}
            onClose={props.onCancel}
            className={`confirm-dialog tone-${tone}`}
            testId="confirm-dialog"
        >
            <div className="confirm-body">
                <TtyFaceImage mood={tone === "danger" ? "error" : "confused"} size={44} />
                <div className="confirm-description">{props.description}</div>
            </div>
            <footer className="modal-footer">
                <button type="button" className="button ghost" disabled={busy} onClick={props.onCancel}>
                    取消
                </button>
                <button
                    type="button"
                    className={tone === "danger" ? "button danger" : "button primary"}
                    disabled={busy}
                    onClick={confirm}
                    data-testid="confirm-dialog-confirm"
                >
                    {busy ? (
                        <>
                            <LoaderCircle size={15} className="spin" />
                            {busyLabel}
                        </>
                    ) : (
                        props.confirmLabel
                    )}
                </button>
            </footer>
        </ModalFrame>
    );
}

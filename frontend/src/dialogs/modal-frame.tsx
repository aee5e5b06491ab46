// Backdrop and card shared by the dialogs: Escape (top-most only) and a press on the backdrop
// close it unless it is busy.
import { useRef, type ReactNode } from "react";
import { X } from "lucide-react";
import { useModalEscape } from "./modal-stack";

export interface ModalFrameProps {
    titleId: string;
    title: ReactNode;
    subtitle?: ReactNode;
    busy: boolean;
    onClose: () => void;
    className?: string;
    testId?: string;
    children: ReactNode;
}

export function ModalFrame(props: ModalFrameProps) {
    const { busy, onClose } = props;
    const card = useRef<HTMLDivElement>(null);
    useModalEscape(() => {
        if (!busy) onClose();
    }, card);
    return (
        <div
            className="modal-backdrop"
            onMouseDown={(event) => {
                if (event.target === event.currentTarget && !busy) onClose();
            }}
        >
            <div
                ref={card}
                className={["modal-card", props.className].filter(Boolean).join(" ")}
                role="dialog"
                aria-modal="true"
                aria-labelledby={props.titleId}
                data-testid={props.testId}
            >
                <header className="modal-header">
                    <div className="modal-heading">
                        <h2 id={props.titleId}>{props.title}</h2>
                        {props.subtitle && <p>{props.subtitle}</p>}
                    </div>
                    <button
                        type="button"
                        className="icon-button modal-close"
                        aria-label="关闭"
                        title="关闭"
                        disabled={busy}
                        onClick={onClose}
                    >
                        <X size={16} />
                    </button>
                </header>
                {props.children}
            </div>
        </div>
    );
}

export function DialogError(props: { message: string | null; face: ReactNode }) {
    if (!props.message) return null;
    return (
        <div className="dialog-error" role="alert" data-testid="dialog-error">
            {props.face}
            <span>{props.message}</span>
        </div>
    );
}

// The dialog of one file operation: rename, delete, chmod, new file, new folder. The panel runs
// the request; this view only collects the value and shows the result.
import { useRef } from "react";
import { LoaderCircle, X } from "lucide-react";
import type { SftpEntry } from "../bridge/command-client";
import { useModalEscape } from "../dialogs/modal-stack";
import { TtyFaceImage, type FaceMood } from "../common/tty-face";
import { describeModePreview, isThreeOctalDigits } from "./file-format";

export type FileActionKind = "rename" | "delete" | "chmod" | "new-file" | "new-folder";

export interface FileAction {
    kind: FileActionKind;
    entry: SftpEntry | null;
    parentPath: string;
    value: string;
}

export interface FileActionDialogProps {
    action: FileAction;
    busy: boolean;
    error: string | null;
    onChange: (value: string) => void;
    onSubmit: () => void;
    onClose: () => void;
}

interface KindText {
    title: string;
    text: string;
    label?: string;
    placeholder?: string;
    confirm: string;
    face: FaceMood;
}

function kindText(action: FileAction): KindText {
    const name = action.entry?.name ?? "";
    switch (action.kind) {
        case "rename":
            return { title: "重命名", text: `把「${name}」重命名为：`, label: "新名称", placeholder: "输入名称", confirm: "重命名", face: "wink" };
        case "delete":
            return action.entry?.isDir
                ? { title: "删除文件夹", text: `将递归删除文件夹「${name}」以及其中的所有文件。此操作无法撤销。`, confirm: "确认删除", face: "error" }
                : { title: "删除文件", text: `将永久删除文件「${name}」。此操作无法撤销。`, confirm: "确认删除", face: "error" };
        case "chmod":
            return { title: "修改权限", text: `设置「${name}」的访问权限（八进制 000–777）。`, label: "八进制权限", placeholder: "755", confirm: "应用权限", face: "confused" };
        case "new-file":
            return { title: "新建文件", text: `将在 ${action.parentPath} 中创建一个空文件：`, label: "名称", placeholder: "例如 notes.txt", confirm: "创建文件", face: "wink" };
        case "new-folder":
            return { title: "新建文件夹", text: `将在 ${action.parentPath} 中创建文件夹：`, label: "名称", placeholder: "输入名称", confirm: "创建文件夹", face: "wink" };
    }
}

export function confirmDisabled(action: FileAction, busy: boolean): boolean {
    if (busy) return true;
    const value = action.value.trim();
    if (action.kind === "chmod") return !isThreeOctalDigits(value);
    if (action.kind === "delete") return false;
    return value === "";
}

const MODE_PRESETS = ["644", "755", "600", "700"];

export function FileActionDialog(props: FileActionDialogProps) {
    const { action, busy, onClose } = props;
    const card = useRef<HTMLDivElement>(null);
    const close = () => {
        if (!busy) onClose();
    };
    useModalEscape(close, card);
    const text = kindText(action);
    const chmod = action.kind === "chmod";
    const isDelete = action.kind === "delete";
    return (
        <div
            className="file-action-backdrop"
            onMouseDown={(event) => {
                if (event.target === event.currentTarget) close();
            }}
        >
            <div
                ref={card}
                className={["file-action-modal", isDelete ? "is-danger" : ""].filter(Boolean).join(" ")}
                role="dialog"
                aria-modal="true"
                aria-labelledby="file-action-title"
                data-testid="file-action-modal"
            >
                <header className="file-action-head">
                    <TtyFaceImage mood={text.face} size={34} />
                    <h2 id="file-action-title">{text.title}</h2>
                    <button type="button" className="icon-button" aria-label="关闭" title="关闭" disabled={busy} onClick={close}>
                        <X size={16} />
                    </button>
                </header>
                <p className="file-action-text">{text.text}</p>
                {text.label && (
                    <label className="field">
                        <span className="field-label">{text.label}</span>
                        <input
                            autoFocus
                            value={action.value}
                            placeholder={text.placeholder}
                            maxLength={chmod ? 3 : 255}
                            inputMode={chmod ? "numeric" : undefined}
                            spellCheck={false}
                            onChange={(event) => props.onChange(event.target.value)}
                            onKeyDown={(event) => {
                                if (event.key === "Enter") {
                                    event.preventDefault();
                                    props.onSubmit();
                                }
                            }}
                            data-testid="file-action-input"
                        />
                    </label>
                )}
                {chmod && (
                    <div className="file-mode-preview">
                        <code>{action.value === "" ? "---" : action.value}</code>
                        <span>{describeModePreview(action.value, action.entry?.isDir ?? false)}</span>
                        <div className="file-mode-presets">
                            {MODE_PRESETS.map((preset) => (
                                <button
                                    key={preset}
                                    type="button"
                                    className={["button", "small", "ghost", preset === action.value ? "is-active" : ""].filter(Boolean).join(" ")}
                                    onClick={() => props.onChange(preset)}
                                >
                                    {preset}
                                </button>
                            ))}
                        </div>
                    </div>
                )}
                {isDelete && (
                    <p className="file-action-warning">
                        {action.entry?.isDir
                            ? "目录内的文件和子文件夹也会一并删除，请确认后继续。"
                            : "删除后无法恢复，请确认文件名后再继续。"}
                    </p>
                )}
                {props.error && (
                    <div className="dialog-error" role="alert" data-testid="file-action-error">
                        <span>{props.error}</span>
                    </div>
                )}
                <footer className="file-action-buttons">
                    <button type="button" className="button ghost" onClick={close} disabled={busy}>
                        取消
                    </button>
                    <button
                        type="button"
                        className={["button", isDelete ? "danger" : "primary"].join(" ")}
                        disabled={confirmDisabled(action, busy)}
                        onClick={props.onSubmit}
                        data-testid="file-action-confirm"
                    >
                        {busy ? (
                            <>
                                <LoaderCircle size={15} className="spin" aria-hidden="true" />
                                处理中…
                            </>
                        ) : (
                            text.confirm
                        )}
                    </button>
                </footer>
            </div>
        </div>
    );
}

// Creates or edits a folder: a name and one of the palette colours or a picked colour.
import { useId, useState, type FormEvent } from "react";
import { Check, Folder as FolderIcon, LoaderCircle } from "lucide-react";
import { errorText, type Folder, type FolderInput } from "../bridge/command-client";
import { FOLDER_PALETTE, resolveFolderColor } from "./connection-display";
import { TtyFaceImage } from "../common/tty-face";
import { trimText } from "../common/text-rules";
import { validateFolderName } from "./connection-editor-model";
import { DialogError, ModalFrame } from "../dialogs/modal-frame";

export interface FolderDialogProps {
    mode: "create" | "edit";
    folder?: Folder | null;
    onClose: () => void;
    onSubmit: (input: FolderInput) => Promise<void>;
}

export function FolderDialog(props: FolderDialogProps) {
    const editing = props.mode === "edit" && props.folder ? props.folder : null;
    const [name, setName] = useState(editing?.name ?? "");
    const [color, setColor] = useState(editing?.color ?? "mint");
    const [error, setError] = useState<string | null>(null);
    const [busy, setBusy] = useState(false);
    const titleId = useId();
    const resolved = resolveFolderColor(color);

    async function submit(event: FormEvent) {
        event.preventDefault();
        if (busy) return;
        const problem = validateFolderName(name);
        if (problem) {
            setError(problem);
            return;
        }
        setError(null);
        setBusy(true);
        try {
            await props.onSubmit({ id: editing?.id ?? null, name: trimText(name), color });
        } catch (failure) {
            setError(errorText(failure));
            setBusy(false);
        }
    }

    return (
        <ModalFrame
            titleId={titleId}
            title={editing ? "编辑文件夹" : "新建文件夹"}
            subtitle={editing ? "修改文件夹名称和颜色" : "用文件夹整理不同项目或环境的 SSH 连接"}
            busy={busy}
            onClose={props.onClose}
            className="folder-dialog"
            testId="folder-dialog"
        >
            <form className="modal-form" onSubmit={submit} noValidate>
                <div className="modal-body">
                    <label className="field">
                        <span className="field-label">文件夹名称</span>
                        <input
                            type="text"
                            value={name}
                            maxLength={40}
                            autoFocus
                            autoComplete="off"
                            spellCheck={false}
                            disabled={busy}
                            placeholder="例如：生产环境、个人项目、测试集群"
                            onChange={(event) => setName(event.target.value)}
                            data-testid="folder-name-input"
                        />
                        <span className="field-hint">点击左侧文件夹会在主界面展示这个文件夹中的 SSH 连接</span>
                    </label>
                    <div className="field">
                        <span className="field-label">文件夹颜色</span>
                        <div className="folder-swatches" role="radiogroup" aria-label="文件夹颜色">
                            {FOLDER_PALETTE.map((entry) => (
                                <button
                                    key={entry.key}
                                    type="button"
                                    role="radio"
                                    aria-checked={color === entry.key}
                                    aria-label={`${entry.label}色`}
                                    title={entry.label}
                                    className={color === entry.key ? "swatch selected" : "swatch"}
                                    style={{ background: entry.color }}
                                    disabled={busy}
                                    onClick={() => setColor(entry.key)}
                                >
                                    {color === entry.key && <Check size={13} />}
                                </button>
                            ))}
                        </div>
                        <div className="folder-custom-color">
                            <input
                                type="color"
                                value={resolved.color}
                                aria-label="自定义文件夹颜色"
                                disabled={busy}
                                onChange={(event) => setColor(event.target.value.toLowerCase())}
                            />
                            <div>
                                <strong>自定义颜色</strong>
                                <span>用取色器选择任意颜色</span>
                            </div>
                            <code>{resolved.color}</code>
                        </div>
                    </div>
                    <div
                        className="folder-preview"
                        style={{ ["--folder-color" as string]: resolved.color }}
                    >
                        <FolderIcon size={20} className="folder-preview-icon" />
                        <div>
                            <strong>{trimText(name) || "文件夹预览"}</strong>
                            <span>SSH 文件夹 · 可以容纳多个连接</span>
                        </div>
                    </div>
                </div>
                <footer className="modal-footer">
                    <DialogError message={error} face={<TtyFaceImage mood="error" size={20} />} />
                    <button type="button" className="button ghost" disabled={busy} onClick={props.onClose}>
                        取消
                    </button>
                    <button type="submit" className="button primary" disabled={busy} data-testid="folder-dialog-submit">
                        {busy ? (
                            <>
                                <LoaderCircle size={15} className="spin" />
                                保存中…
                            </>
                        ) : editing ? (
                            "保存修改"
                        ) : (
                            "创建文件夹"
                        )}
                    </button>
                </footer>
            </form>
        </ModalFrame>
    );
}

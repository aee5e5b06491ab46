// The action bar: upload from the file dialog, and the inline row that makes a new folder.
import { useState } from "react";
import { FolderPlus, LoaderCircle, Upload } from "lucide-react";

export function FileActionBar(props: {
    /** Without a listing nothing can be uploaded or made. */
    enabled: boolean;
    busy: string | null;
    onUpload: () => void;
    /** Resolves true when the folder was made. */
    onCreateFolder: (name: string) => Promise<boolean>;
}) {
    const [rowOpen, setRowOpen] = useState(false);
    const [name, setName] = useState("");
    const idle = props.busy === null;

    const closeRow = () => {
        setRowOpen(false);
        setName("");
    };
    const create = async () => {
        const trimmed = name.trim();
        if (!props.enabled || trimmed === "" || !idle) return;
        if (await props.onCreateFolder(trimmed)) closeRow();
    };

    return (
        <div className="file-action-bar">
            <button
                type="button"
                className="button primary small"
                title="选择本地文件上传到当前目录"
                disabled={!props.enabled || !idle}
                onClick={props.onUpload}
                data-testid="file-upload"
            >
                {props.busy === "upload" ? <LoaderCircle size={14} className="spin" /> : <Upload size={14} />}
                上传文件
            </button>
            <button
                type="button"
                className="button ghost small"
                title="在当前目录新建文件夹"
                disabled={!props.enabled || !idle}
                onClick={() => setRowOpen((open) => !open)}
                data-testid="file-new-folder"
            >
                <FolderPlus size={14} />
                新建文件夹
            </button>
            <span className="file-action-hint">或拖文件到这里</span>
            {rowOpen && (
                <div className="file-new-folder-row">
                    <input
                        autoFocus
                        value={name}
                        placeholder="新文件夹名称"
                        spellCheck={false}
                        onChange={(event) => setName(event.target.value)}
                        onKeyDown={(event) => {
                            if (event.key === "Enter") {
                                event.preventDefault();
                                void create();
                            } else if (event.key === "Escape") {
                                event.preventDefault();
                                event.stopPropagation();
                                closeRow();
                            }
                        }}
                        data-testid="file-new-folder-input"
                    />
                    <button
                        type="button"
                        className="button small"
                        disabled={!props.enabled || name.trim() === "" || !idle}
                        onClick={() => void create()}
                    >
                        创建
                    </button>
                </div>
            )}
        </div>
    );
}

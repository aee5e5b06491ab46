// The two delete confirmations of the connection manager.
import type { Connection, Folder } from "../bridge/command-client";
import { ConfirmDialog } from "../dialogs/confirm-dialog";

export function DeleteConnectionConfirm(props: {
    connection: Connection;
    onCancel: () => void;
    onConfirm: () => Promise<void>;
}) {
    return (
        <ConfirmDialog
            title="删除这个 SSH 连接？"
            description={
                <>
                    确定要删除连接 <strong>「{props.connection.name}」</strong> 吗？
                    <br />
                    <span className="confirm-subtext">
                        本机保存的密码和私钥口令会一并移除，此操作无法撤销。已经打开的终端会话不受影响。
                    </span>
                </>
            }
            confirmLabel="删除连接"
            busyLabel="正在删除…"
            tone="danger"
            onCancel={props.onCancel}
            onConfirm={props.onConfirm}
        />
    );
}

export function DeleteFolderConfirm(props: { folder: Folder; onCancel: () => void; onConfirm: () => Promise<void> }) {
    return (
        <ConfirmDialog
            title="删除这个文件夹？"
            description={
                <>
                    确定要删除文件夹 <strong>「{props.folder.name}」</strong> 吗？
                    <br />
                    <span className="confirm-subtext">
                        文件夹中的 SSH 连接不会被删除，它们会移动到「未分组」。已保存的密码和私钥配置保持不变。
                    </span>
                </>
            }
            confirmLabel="删除文件夹"
            busyLabel="正在删除…"
            tone="danger"
            onCancel={props.onCancel}
            onConfirm={props.onConfirm}
        />
    );
}

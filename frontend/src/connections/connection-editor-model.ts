// Form rules of the connection editor: initial values, validation order and the input sent.
import type { AuthType, Connection, ConnectionInput } from "../bridge/command-client";
import { trimText } from "../common/text-rules";

export interface ConnectionDraft {
    name?: string;
    host?: string;
    port?: number;
    username?: string;
    authType?: AuthType;
    keyPath?: string;
    folderId?: string | null;
}

export interface EditorForm {
    name: string;
    host: string;
    port: string;
    username: string;
    keyPath: string;
    folderId: string;
    authType: AuthType;
    password: string;
    passphrase: string;
}

export function initialEditorForm(
    mode: "create" | "edit",
    connection?: Connection | null,
    draft?: ConnectionDraft | null,
): EditorForm {
    if (mode === "edit" && connection) {
        return {
            name: connection.name,
            host: connection.host,
            port: String(connection.port),
            username: connection.username,
            keyPath: connection.keyPath ?? "",
            folderId: connection.folderId ?? "",
            authType: connection.authType,
            password: "",
            passphrase: "",
        };
    }
    const d = draft ?? {};
    return {
        name: d.name ?? "",
        host: d.host ?? "",
        port: String(d.port ?? 22),
        username: d.username ?? "",
        keyPath: d.keyPath ?? "",
        folderId: d.folderId ?? "",
        authType: d.authType ?? (d.keyPath ? "key" : "password"),
        password: "",
        passphrase: "",
    };
}

/** The port field keeps digits only, at most five. */
export function filterPortInput(text: string): string {
    return text.replace(/[^0-9]/g, "").slice(0, 5);
}

/** First failing rule, in the order the form checks them, or null. */
export function validateEditorForm(form: EditorForm, hasSavedPassword: boolean): string | null {
    const host = trimText(form.host);
    if (host === "") return "请填写服务器地址";
    if (/\s/.test(host)) return "服务器地址不能包含空格";
    const port = trimText(form.port);
    if (!/^[0-9]+$/.test(port)) return "端口必须是数字";
    const portValue = Number(port);
    if (!Number.isInteger(portValue) || portValue < 1 || portValue > 65535) {
        return "端口必须在 1 到 65535 之间";
    }
    const username = trimText(form.username);
    if (username === "") return "请填写用户名";
    if (/\s/.test(username)) return "用户名不能包含空格";
    if (form.authType === "password") {
        if (form.password === "" && !hasSavedPassword) return "请输入 SSH 密码";
    } else if (trimText(form.keyPath) === "") {
        return "请选择或填写私钥文件路径";
    }
    return null;
}

export function buildConnectionInput(form: EditorForm, id: string | null): ConnectionInput {
    const isKey = form.authType === "key";
    return {
        id,
        name: trimText(form.name),
        host: trimText(form.host),
        port: Number(trimText(form.port)),
        username: trimText(form.username),
        authType: form.authType,
        keyPath: isKey ? trimText(form.keyPath) : null,
        folderId: form.folderId === "" ? null : form.folderId,
        // Secrets travel exactly as typed.
        password: !isKey && form.password !== "" ? form.password : null,
        passphrase: isKey && form.passphrase !== "" ? form.passphrase : null,
    };
}

export function validateFolderName(name: string): string | null {
    const trimmed = trimText(name);
    if (trimmed === "") return "请填写文件夹名称";
    if (trimmed.length > 40) return "文件夹名称不能超过 40 个字符";
    return null;
}

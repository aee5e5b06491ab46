import { describe, expect, it } from "vitest";
import type { Connection } from "../bridge/command-client";
import {
    buildConnectionInput,
    filterPortInput,
    initialEditorForm,
    validateEditorForm,
    validateFolderName,
    type EditorForm,
} from "./connection-editor-model";

const valid: EditorForm = {
    name: "", host: "h", port: "22", username: "u", keyPath: "", folderId: "",
    authType: "password", password: "pw", passphrase: "",
};

describe("validateEditorForm", () => {
    it.each<[string, Partial<EditorForm>, boolean, string | null]>([
        ["all empty: host first", { host: "", port: "", username: "", password: "" }, false, "请填写服务器地址"],
        ["host of spaces", { host: "   " }, false, "请填写服务器地址"],
        ["host with space before bad port", { host: "a b", port: "x" }, false, "服务器地址不能包含空格"],
        ["empty port", { port: "" }, false, "端口必须是数字"],
        ["port with sign", { port: "+22" }, false, "端口必须是数字"],
        ["port 0", { port: "0" }, false, "端口必须在 1 到 65535 之间"],
        ["port 70000", { port: "70000" }, false, "端口必须在 1 到 65535 之间"],
        ["port before username", { port: "0", username: "" }, false, "端口必须在 1 到 65535 之间"],
        ["empty username", { username: " " }, false, "请填写用户名"],
        ["username with tab", { username: "a\tb" }, false, "用户名不能包含空格"],
        ["no password, none saved", { password: "" }, false, "请输入 SSH 密码"],
        ["no password, one saved", { password: "" }, true, null],
        ["key without path", { authType: "key", password: "" }, false, "请选择或填写私钥文件路径"],
        ["key with path", { authType: "key", keyPath: " ~/.ssh/id " }, false, null],
        ["port with leading zero", { port: "0022" }, false, null],
    ])("%s", (_label, change, saved, expected) => {
        expect(validateEditorForm({ ...valid, ...change }, saved)).toBe(expected);
    });
});

describe("filterPortInput", () => {
    it.each([
        ["22", "22"],
        ["2a2b", "22"],
        ["１２", ""],
        ["123456", "12345"],
        [" 80 ", "80"],
    ])("%j", (typed, kept) => {
        expect(filterPortInput(typed)).toBe(kept);
    });
});

describe("buildConnectionInput", () => {
    it("trims fields, keeps secrets as typed and drops the unused secret", () => {
        const input = buildConnectionInput(
            { ...valid, name: " n ", host: " h ", port: "0022", username: " u ", password: " p ",
                passphrase: "ignored", keyPath: "ignored", folderId: "f" },
            null,
        );
        expect(input).toEqual({
            id: null, name: "n", host: "h", port: 22, username: "u", authType: "password",
            keyPath: null, folderId: "f", password: " p ", passphrase: null,
        });
    });

    it("sends password null when editing with the saved one", () => {
        const input = buildConnectionInput({ ...valid, password: "" }, "id-1");
        expect(input.password).toBeNull();
        expect(input.id).toBe("id-1");
    });

    it("sends key path and passphrase for key auth", () => {
        const input = buildConnectionInput(
            { ...valid, authType: "key", keyPath: " ~/k ", passphrase: "pp", folderId: "" }, null);
        expect(input).toMatchObject({ keyPath: "~/k", passphrase: "pp", password: null, folderId: null });
    });
});

describe("initialEditorForm", () => {
    it("takes a draft with a key path as key auth", () => {
        const form = initialEditorForm("create", null, { host: "h", port: 2200, keyPath: "~/k" });
        expect(form).toMatchObject({ host: "h", port: "2200", authType: "key", keyPath: "~/k", folderId: "" });
    });

    it("fills edit mode from the connection without secrets", () => {
        const c: Connection = {
            id: "1", name: "n", host: "h", port: 2022, username: "u", authType: "password",
            keyPath: null, folderId: null, hasPassword: true, hasPassphrase: false,
            createdAt: 0, updatedAt: 0,
        };
        expect(initialEditorForm("edit", c)).toMatchObject({ port: "2022", keyPath: "", folderId: "", password: "" });
    });
});

describe("validateFolderName", () => {
    it.each([
        ["  ", "请填写文件夹名称"],
        ["a".repeat(40), null],
        ["a".repeat(41), "文件夹名称不能超过 40 个字符"],
        // An emoji counts as two UTF-16 units.
        ["a".repeat(39) + "😀", "文件夹名称不能超过 40 个字符"],
    ])("%j", (name, expected) => {
        expect(validateFolderName(name)).toBe(expected);
    });
});

import { describe, expect, it } from "vitest";
import type { Connection, Folder } from "../bridge/command-client";
import {
    addressText,
    avatarOf,
    groupByFolder,
    recentConnections,
    resolveFolderColor,
    searchConnections,
    sshCommandText,
    toneOf,
} from "./connection-display";

function conn(partial: Partial<Connection>): Connection {
    return {
        id: "c", name: "", host: "h", port: 22, username: "u", authType: "password",
        keyPath: null, folderId: null, hasPassword: false, hasPassphrase: false,
        createdAt: 0, updatedAt: 0, ...partial,
    };
}

const folder = (id: string, name: string): Folder =>
    ({ id, name, color: "mint", createdAt: 0, updatedAt: 0 });

describe("avatar", () => {
    it.each([
        // h("a") = 97 -> 97 % 5 = 2
        [{ name: "a", host: "x" }, "A", "violet"],
        // h("ab") = 97*31+98 = 3105 -> 0
        [{ name: "ab", host: "x" }, "A", "mint"],
        [{ name: "", host: "db.example" }, "D", toneOf("db.example")],
        [{ name: "🚀 prod", host: "x" }, "🚀", toneOf("🚀 prod")],
        [{ name: "  ", host: "x" }, "S", toneOf("  ")],
        [{ name: "ünïcode", host: "x" }, "Ü", toneOf("ünïcode")],
    ])("%j", (input, letter, tone) => {
        expect(avatarOf(input)).toEqual({ letter, tone });
    });

    it("wraps the hash at 32 bits and stays stable", () => {
        const long = "生产服务器-北京-001-".repeat(20);
        expect(toneOf(long)).toBe(toneOf(long));
        let h = 0n;
        for (const ch of long) h = (h * 31n + BigInt(ch.codePointAt(0)!)) % 2n ** 32n;
        expect(toneOf(long)).toBe(["mint", "blue", "violet", "amber", "rose"][Number(h % 5n)]);
    });
});

describe("address and ssh command", () => {
    it.each([
        [conn({ username: "root", host: "h", port: 22 }), "root@h", "ssh root@h"],
        [conn({ username: "root", host: "h", port: 2222 }), "root@h:2222", "ssh -p 2222 root@h"],
        [conn({ username: "u", host: "2001:db8::1", port: 2222 }), "u@2001:db8::1:2222",
            "ssh -p 2222 u@[2001:db8::1]"],
        [conn({ username: "u", host: "[::1]", port: 22 }), "u@[::1]", "ssh u@[::1]"],
    ])("%#", (c, address, command) => {
        expect(addressText(c)).toBe(address);
        expect(sshCommandText(c)).toBe(command);
    });
});

describe("search and grouping", () => {
    const folders = [folder("f1", "Production")];
    const list = [
        conn({ id: "1", name: "web", folderId: "f1" }),
        conn({ id: "2", name: "db", folderId: "f1", host: "10.0.0.2" }),
        conn({ id: "3", name: "lab", folderId: "gone" }),
    ];
    it.each([
        ["production", ["1", "2"]],
        ["  WEB ", ["1"]],
        ["u@10.0.0", ["2"]],
        ["nothing", []],
    ])("%j", (query, ids) => {
        expect(searchConnections(list, folders, query).map((c) => c.id)).toEqual(ids);
    });

    it("puts connections of unknown folders under ungrouped", () => {
        const { byFolder, ungrouped } = groupByFolder(list, folders);
        expect(byFolder.get("f1")!.map((c) => c.id)).toEqual(["1", "2"]);
        expect(ungrouped.map((c) => c.id)).toEqual(["3"]);
    });

    it("takes the three latest by updatedAt", () => {
        const many = [1, 5, 3, 9, 2].map((t) => conn({ id: String(t), updatedAt: t }));
        expect(recentConnections(many).map((c) => c.id)).toEqual(["9", "5", "3"]);
    });
});

describe("folder colour", () => {
    it.each([
        ["sky", "#38bdf8", "天蓝"],
        ["#ABCDEF", "#abcdef", "自定义"],
        ["#e4c6d0", "#e4c6d0", "藕荷"],
        ["SKY", "#2dd4bf", "薄荷"],
        ["#abc", "#2dd4bf", "薄荷"],
        [null, "#2dd4bf", "薄荷"],
    ])("%j", (stored, color, label) => {
        expect(resolveFolderColor(stored)).toMatchObject({ color, label });
    });
});

import { describe, expect, it } from "vitest";
import {
    BACKUP_PASSWORD_MIN,
    backupPasswordLength,
    confirmHint,
    exportNotice,
    exportSummary,
    formatBackupSize,
    importNotice,
    importSummary,
    lastPathSegment,
    parseRetentionText,
    restoreNotice,
    runNotice,
    withBackupExtension,
} from "./backup-rules";

const noImport = {
    importedConnections: 0,
    skippedConnections: 0,
    importedFolders: 0,
    skippedFolders: 0,
    importedSecrets: 0,
    importedKnownHosts: 0,
};

describe("backup rules", () => {
    it("adds the extension only when it is missing, in any letter case", () => {
        expect(withBackupExtension("/tmp/a.VAXELBACKUP")).toBe("/tmp/a.VAXELBACKUP");
        expect(withBackupExtension("/tmp/a.vaxelbackup")).toBe("/tmp/a.vaxelbackup");
        expect(withBackupExtension("/tmp/a.json")).toBe("/tmp/a.json.vaxelbackup");
        expect(lastPathSegment("C:\\Users\\me\\b.vaxelbackup")).toBe("b.vaxelbackup");
        expect(lastPathSegment("/home/me/c.vaxelbackup")).toBe("c.vaxelbackup");
    });

    it("reads the retention from its leading digits and refuses what is out of range", () => {
        const cases: [string, number | null][] = [
            ["7", 7], ["1", 1], ["365", 365], ["30天", 30], ["0", null], ["366", null],
            ["", null], ["abc", null], ["-3", null], ["1e3", 1],
        ];
        for (const [text, expected] of cases) expect(parseRetentionText(text), text).toBe(expected);
    });

    it("sizes and the confirmation hint", () => {
        expect(formatBackupSize(1023)).toBe("1023 B");
        expect(formatBackupSize(1536)).toBe("1.5 KB");
        expect(formatBackupSize(3 * 1024 * 1024 + 1)).toBe("3.00 MB");
        expect(confirmHint("12345678", "")).toBe("备份密码不会作为连接凭据保存。");
        expect(confirmHint("12345678", "12345678")).toBe("两次输入一致");
        expect(confirmHint("12345678", "1234567")).toBe("两次输入的密码不一致");
    });

    it("notices of an export, an import, a run and a restore", () => {
        const exported = { path: "/p", connectionCount: 3, folderCount: 1, secretCount: 2 };
        expect(exportNotice(exported, true)).toBe("已导出加密备份：3 个连接、1 个文件夹、2 项凭据");
        expect(exportNotice(exported, false)).toBe("已导出加密备份：3 个连接、1 个文件夹（不含已保存密码）");
        expect(exportSummary(exported, true)).toBe("包含 3 个连接、1 个文件夹、2 项已保存凭据。");
        expect(exportSummary(exported, false)).toBe("包含 3 个连接、1 个文件夹（未包含密码 / 口令）。");

        expect(importNotice({ ...noImport, importedKnownHosts: 1 })).toEqual({
            message: "备份已导入：新增 0 个连接、0 个文件夹",
            tone: "success",
        });
        expect(importNotice({ ...noImport, skippedConnections: 4 }).tone).toBe("info");
        expect(importSummary({ ...noImport, importedConnections: 2, importedSecrets: 1 })).toBe(
            "新增 2 个连接、0 个文件夹、1 项凭据、0 条主机指纹。",
        );
        expect(importSummary({ ...noImport, skippedConnections: 1, skippedFolders: 2 })).toBe(
            "新增 0 个连接、0 个文件夹、0 项凭据、0 条主机指纹。 跳过已存在或无效的连接 1 个、文件夹 2 个。",
        );
        const run = { day: "d", path: "p", connectionCount: 2, folderCount: 1, secretCount: 0,
            removedDirectoryCount: 0, createdAt: 0 };
        expect(runNotice(run)).toBe("自动备份完成：2 个连接、1 个文件夹已加密保存");
        expect(runNotice({ ...run, removedDirectoryCount: 3 })).toBe(
            "自动备份完成：2 个连接、1 个文件夹已加密保存，清理了 3 份过期备份",
        );
        expect(restoreNotice({ ...noImport, importedConnections: 1 })).toBe(
            "已从自动备份恢复：新增 1 个连接、0 个文件夹",
        );
        expect(restoreNotice({ ...noImport, importedSecrets: 2 })).toBe(
            "已从自动备份恢复：新增 0 个连接、0 个文件夹、2 项凭据",
        );
    });
});

describe("backup password length", () => {
    // Counted in code points like the back end: four emoji are four characters, not eight.
    it.each([
        ["ascii", "12345678", 8],
        ["four emoji", "😀😀😀😀", 4],
        ["eight emoji", "😀".repeat(8), 8],
        ["CJK", "密码密码密码密码", 8],
        ["a combining mark counts alone", "e\u0301", 2],
        ["spaces count", "        ", 8],
        ["a lone surrogate is one", "\ud83d", 1],
        ["empty", "", 0],
    ])("%s", (_name, password, length) => {
        expect(backupPasswordLength(password)).toBe(length);
    });

    it("four emoji are too short, as the back end says", () => {
        expect(backupPasswordLength("😀😀😀😀") < BACKUP_PASSWORD_MIN).toBe(true);
        expect(backupPasswordLength("😀".repeat(8)) < BACKUP_PASSWORD_MIN).toBe(false);
    });
});

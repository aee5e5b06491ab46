import { describe, expect, it } from "vitest";
import {
    actionParentPath,
    clampMenuPosition,
    describeModePreview,
    failureToast,
    fileEntryIcon,
    formatFileSize,
    formatModeOctal,
    formatModifiedTime,
    formatPermissionString,
    isValidEntryName,
    localFileName,
    menuHeight,
    readFileAsBase64,
} from "./file-format";

describe("file formatting", () => {
    it.each([
        [0, "0 B"],
        [1023, "1023 B"],
        [1024, "1.0 KB"],
        [1536, "1.5 KB"],
        [1048575, "1024.0 KB"],
        [1048576, "1.0 MB"],
        [1073741823, "1024.0 MB"],
        [1073741824, "1.00 GB"],
        [5 * 1073741824 + 1073741824 / 4, "5.25 GB"],
    ])("size %d is %s", (bytes, text) => expect(formatFileSize(bytes)).toBe(text));

    it("times are local month-day hour:minute, with a dash for none", () => {
        const millis = new Date(2026, 2, 7, 9, 5).getTime();
        expect(formatModifiedTime(millis)).toBe("03-07 09:05");
        expect(formatModifiedTime(0)).toBe("—");
        expect(formatModifiedTime(Number.NaN)).toBe("—");
        expect(formatModifiedTime(1e20)).toBe("—");
    });

    it.each([
        [{ isDir: true, isSymlink: false, permissions: null }, "drwxr-xr-x"],
        [{ isDir: false, isSymlink: false, permissions: null }, "-rw-r--r--"],
        [{ isDir: false, isSymlink: true, permissions: 0o777 }, "lrwxrwxrwx"],
        [{ isDir: true, isSymlink: false, permissions: 0o40750 }, "drwxr-x---"],
        [{ isDir: false, isSymlink: false, permissions: 0o100604 }, "-rw----r--"],
    ])("permissions %j", (entry, text) => expect(formatPermissionString(entry)).toBe(text));

    it("mode digits and previews", () => {
        expect(formatModeOctal(null)).toBe("000");
        expect(formatModeOctal(0o100644)).toBe("644");
        expect(formatModeOctal(0o7)).toBe("007");
        expect(describeModePreview("755", true)).toBe("drwxr-xr-x");
        expect(describeModePreview("600", false)).toBe("-rw-------");
        for (const bad of ["", "78", "7777", "abc", "75"]) {
            expect(describeModePreview(bad, false)).toBe("请输入三位八进制权限");
        }
    });

    it.each([
        ["notes.txt", true],
        [".hidden", true],
        ["", false],
        [".", false],
        ["..", false],
        ["a/b", false],
        ["a\\b", false],
        ["a\u0000b", false],
    ])("entry name %j valid: %s", (name, valid) => expect(isValidEntryName(name)).toBe(valid));

    it.each([
        ["report.pdf", "report.pdf"],
        ["../../etc/passwd", "passwd"],
        ["dir\\evil.txt", "evil.txt"],
        ["/", ""],
        ["..", ""],
    ])("local name of %j is %j", (name, local) => expect(localFileName(name)).toBe(local));

    it("icons", () => {
        const file = (name: string) => ({ name, isDir: false, isSymlink: false });
        expect(fileEntryIcon(file("RUN.SH"), false)).toBe("text");
        expect(fileEntryIcon(file("a.tar.gz"), false)).toBe("file");
        expect(fileEntryIcon({ name: "l", isDir: false, isSymlink: true }, false)).toBe("link");
        expect(fileEntryIcon({ name: "d", isDir: true, isSymlink: false }, true)).toBe("upload");
        expect(fileEntryIcon({ name: "d", isDir: true, isSymlink: false }, false)).toBe("folder");
    });
});

describe("menu position", () => {
    it("stays inside the window near the bottom-right corner", () => {
        const h = menuHeight({ isDir: true });
        expect(clampMenuPosition(1300, 900, h, 1320, 920)).toEqual({ x: 1320 - 226 - 8, y: 920 - 328 - 8 });
        expect(clampMenuPosition(2, 3, menuHeight(null), 1320, 920)).toEqual({ x: 8, y: 8 });
        expect(clampMenuPosition(100, 100, menuHeight({ isDir: false }), 1320, 920)).toEqual({ x: 100, y: 100 });
        // A window smaller than the menu pins it to the top-left margin.
        expect(clampMenuPosition(50, 50, 328, 200, 200)).toEqual({ x: 8, y: 8 });
    });
});

describe("helpers", () => {
    it("reads a file as base64 across the slice boundary", async () => {
        const bytes = new Uint8Array(70000).map((_, i) => i % 256);
        const text = await readFileAsBase64(new Blob([bytes]));
        expect(Uint8Array.from(atob(text), (c) => c.charCodeAt(0))).toEqual(bytes);
    });

    it("dialog parent folders", () => {
        const dir = { isDir: true, path: "/srv/app" };
        const file = { isDir: false, path: "/srv/app/x" };
        expect(actionParentPath("/given", dir, "/cur", "/last")).toBe("/given");
        expect(actionParentPath(null, dir, "/cur", "/last")).toBe("/srv/app");
        expect(actionParentPath(null, file, "/cur", "/last")).toBe("/cur");
        expect(actionParentPath(null, null, null, "/last")).toBe("/last");
        expect(actionParentPath(null, null, null, null)).toBe("/");
    });
});

describe("failureToast", () => {
    it.each([
        ["新建文件夹", "新建远程文件夹失败：Permission denied", "新建文件夹失败：Permission denied"],
        ["重命名", "重命名失败：No such file", "重命名失败：No such file"],
        ["重命名", "目标名称已存在：/a/b", "重命名失败：目标名称已存在：/a/b"],
        ["新建文件夹", "文件夹名称包含不支持的字符", "新建文件夹失败：文件夹名称包含不支持的字符"],
        ["修改权限", "修改权限失败 /a：Permission denied", "修改权限失败：修改权限失败 /a：Permission denied"],
        ["删除", "删除文件失败 /a：Permission denied", "删除失败：删除文件失败 /a：Permission denied"],
        // Only a leading repeat goes; the same words later in the cause stay.
        ["新建文件夹", "连接失败：新建远程文件夹失败：x", "新建文件夹失败：连接失败：新建远程文件夹失败：x"],
    ])("%s with %j", (act, text, expected) => {
        expect(failureToast(act, text)).toBe(expected);
    });
});

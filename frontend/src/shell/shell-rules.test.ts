import { describe, expect, it } from "vitest";
import type { Connection } from "../bridge/command-client";
import { LayoutWidths } from "./layout-widths";
import { commandPreview, findQuickConnectMatch, quickConnectDraft } from "./quick-connect";

describe("LayoutWidths", () => {
    const base = {
        sidebarCollapsed: false, storedSidebarWidth: null, storedFilePanelWidth: null,
        aiPanelShown: false, statusPanelShown: false,
    };
    it.each([
        // window, changes, sidebar, sidebar range, file panel, file range
        [1024, {}, 290, [240, 540], 258, [220, 414]],
        [1024, { sidebarCollapsed: true }, 58, [240, 540], 258, [220, 560]],
        [1920, {}, 442, [240, 540], 340, [220, 560]],
        [2600, {}, 520, [240, 540], 340, [220, 560]],
        [600, {}, 240, [240, 240], 220, [220, 220]],
        [1320, { storedSidebarWidth: 9999 }, 540, [240, 540], 277, [220, 460]],
        [1320, { storedSidebarWidth: 100 }, 240, [240, 540], 277, [220, 560]],
        [1320, { storedSidebarWidth: Number.NaN }, 240, [240, 540], 277, [220, 560]],
        [Number.NaN, {}, 304, [240, 540], 277, [220, 560]],
        [-1, {}, 304, [240, 540], 277, [220, 560]],
        [1600, { aiPanelShown: true, statusPanelShown: true, storedFilePanelWidth: 500 }, 368,
            [240, 540], 220, [220, 220]],
        [1600, { aiPanelShown: true, storedFilePanelWidth: 500 }, 368, [240, 540], 500, [220, 542]],
        [1600, { aiPanelShown: true, storedFilePanelWidth: 900 }, 368, [240, 540], 542, [220, 542]],
    ])("window %d %j", (w, change, sidebar, sRange, file, fRange) => {
        const result = LayoutWidths({ ...base, ...change, windowWidth: w });
        expect(result.sidebar).toBe(sidebar);
        expect([result.sidebarMin, result.sidebarMax]).toEqual(sRange);
        expect(result.filePanel).toBe(file);
        expect([result.filePanelMin, result.filePanelMax]).toEqual(fRange);
    });
});

describe("quick connect", () => {
    const c = (partial: Partial<Connection>): Connection => ({
        id: "x", name: "", host: "Host.Example", port: 22, username: "root", authType: "password",
        keyPath: null, folderId: null, hasPassword: false, hasPassphrase: false,
        createdAt: 0, updatedAt: 0, ...partial,
    });
    const saved = [
        c({ id: "pw" }),
        c({ id: "key", authType: "key", keyPath: "~/.ssh/other" }),
        c({ id: "p2", port: 2222 }),
    ];
    it.each([
        [{ host: "host.example", port: 22, username: "root", keyPath: null }, "pw"],
        [{ host: "HOST.EXAMPLE", port: 22, username: "root", keyPath: "~/k" }, "key"],
        [{ host: "host.example", port: 2222, username: "root", keyPath: null }, "p2"],
        [{ host: "host.example", port: 22, username: "Root", keyPath: null }, null],
        [{ host: "host.example", port: 22, username: null, keyPath: null }, null],
        [{ host: "other", port: 22, username: "root", keyPath: null }, null],
    ])("%j", (target, expected) => {
        expect(findQuickConnectMatch(saved, target)?.id ?? null).toBe(expected);
    });

    it("builds the editor draft", () => {
        expect(quickConnectDraft({ host: "h", port: 2200, username: null, keyPath: "~/k" }, "f1")).toEqual({
            host: "h", port: 2200, username: "", authType: "key", keyPath: "~/k", folderId: "f1",
        });
        expect(quickConnectDraft({ host: "h", port: 22, username: "u", keyPath: null }, null))
            .toMatchObject({ authType: "password", keyPath: "", folderId: null });
    });

    it.each([
        ["ls -la", "ls -la"],
        ["first\r\nsecond", "first"],
        ["x".repeat(47), "x".repeat(46) + "…"],
        ["x".repeat(46), "x".repeat(46)],
        // Counted in UTF-16 code units: an emoji takes two.
        ["😀".repeat(23), "😀".repeat(23)],
        ["😀".repeat(24), "😀".repeat(23) + "…"],
        ["x" + "😀".repeat(23), "x" + "😀".repeat(22) + "\ud83d…"],
    ])("command preview %#", (command, preview) => {
        expect(commandPreview(command)).toBe(preview);
    });
});

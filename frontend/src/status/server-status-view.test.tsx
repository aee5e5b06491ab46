import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { ServerStatus } from "../bridge/command-client";
import { ServerStatusView, type ServerStatusViewProps } from "./server-status-view";

const EVIL = '<img src=x onerror="alert(1)">';
const noop = () => {};

function sample(change: Partial<ServerStatus> = {}): ServerStatus {
    return {
        collectedAt: Date.UTC(2026, 0, 2, 3, 4, 5),
        hostname: "web-1",
        kernel: "Linux 6.1.0",
        uptimeSeconds: 90000,
        loadAverage: [0.52, 0.58, 0.59],
        cpuCores: 4,
        cpuModel: "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz with a long name",
        cpuUsagePercent: 72.5,
        memory: {
            totalBytes: 8 * 1024 ** 3, usedBytes: 2 * 1024 ** 3, availableBytes: 6 * 1024 ** 3,
            usagePercent: 25, swapTotalBytes: 0, swapUsedBytes: 0, swapUsagePercent: 0,
        },
        disks: [{
            filesystem: "/dev/sda1", mountPoint: "/", totalBytes: 100 * 1024 ** 3,
            usedBytes: 90 * 1024 ** 3, availableBytes: 10 * 1024 ** 3, usagePercent: 90,
        }],
        processes: [{
            pid: 1234, ppid: 1, user: "www-data", cpuPercent: 12.5, memoryPercent: 3.25,
            rssKb: 262144, name: "nginx", command: "nginx: worker process",
        }],
        warnings: [],
        ...change,
    };
}

function render(change: Partial<ServerStatusViewProps>) {
    const props: ServerStatusViewProps = {
        connectionId: "c1", connectionName: "生产", connectionHost: "10.0.0.5", connected: true,
        status: null, loading: false, error: null, onRefresh: noop, onClose: noop, ...change,
    };
    return renderToStaticMarkup(<ServerStatusView {...props} />);
}

const text = (html: string) => html.replace(/<[^>]+>/g, "").replace(/&amp;/g, "&");

describe("server status panel body", () => {
    it("waits for a connected session: no figures, refresh disabled", () => {
        for (const change of [{ connected: false }, { connectionId: null }, { connectionId: "" }]) {
            const html = render({ ...change, status: sample() });
            expect(text(html)).toContain("连接服务器后查看实时状态");
            expect(text(html)).toContain("保持 SSH 会话连接，这里会显示 CPU、内存、磁盘分区与占用最高的进程。");
            expect(html).not.toContain("status-host-line");
        }
        const html = render({ connected: false });
        expect(html).toMatch(/<button[^>]*disabled=""[^>]*立即刷新服务器状态|立即刷新服务器状态[^>]*disabled=""/);
        expect(text(html)).toContain("等待 SSH 会话连接");
    });

    it("shows the loading view, then the error view with its retry", () => {
        const loading = render({ loading: true });
        expect(text(loading)).toContain("正在读取服务器状态…");
        expect(text(loading)).toContain("通过已保存的连接凭据执行只读采集命令。");
        expect(loading).toMatch(/disabled=""/);
        const failed = render({ error: "服务器状态连接 SSH 握手失败：尚未确认该服务器的主机指纹" });
        expect(failed).toContain("server-status-empty server-status-error");
        expect(text(failed)).toContain("暂时无法读取服务器状态");
        expect(text(failed)).toContain("尚未确认该服务器的主机指纹");
        expect(text(failed)).toContain("重试");
        expect(render({})).not.toContain("server-status-empty");
    });

    it("names the connection in the header", () => {
        expect(text(render({}))).toContain("生产 · 10.0.0.5");
        expect(text(render({ connectionHost: null }))).toMatch(/服务器状态生产(?! ·)/);
    });

    it("shows the figures with their levels", () => {
        const html = render({ status: sample() });
        const shown = text(html);
        expect(shown).toContain("web-1");
        expect(shown).toContain("Linux 6.1.0");
        expect(shown).toContain("在线");
        expect(shown).toContain("已运行 1 天 1 小时");
        expect(shown).toContain("Load 0.52 / 0.58 / 0.59");
        expect(html).toContain("status-card status-cpu is-warn");
        expect(shown).toContain("72.5%");
        expect(html).toContain('aria-label="CPU 使用率"');
        expect(html).toContain('aria-valuenow="73"');
        expect(shown).toContain("4 核");
        expect(shown).toContain("4 核Intel(R) Xeon(R) CPU E5-2680 v4 @ 内存"); // 34 characters

        expect(html).toContain("status-card status-memory\"");
        expect(shown).toContain("已用 2.0 GB");
        expect(shown).toContain("共 8.0 GB");
        expect(shown).toContain("可用 6.0 GB");
        expect(shown).toContain("Swap未启用");
        expect(shown).toContain("1 个挂载点");
        expect(html).toContain("status-disk-row is-critical");
        expect(html).toContain('title="/dev/sda1 → /"');
        expect(shown).toContain("已用 90.0 GB / 100 GB");
        expect(html).toContain('aria-label="占用 CPU 最高的进程"');
        expect(shown).toContain("12.5%");
        expect(shown).toContain("3.3%");
        expect(html).toContain('title="nginx: worker process\nPID 1234 · 用户 www-data · RSS 256 MB"');
        expect(shown).toMatch(/更新于 \d{1,2}:\d{2}:\d{2} · 每 5 秒自动刷新/);
        expect(html).not.toContain("server-status-warning");
    });

    it("keeps old figures under a refresh error and lists warnings", () => {
        const html = render({ status: sample({ warnings: ["未读取到进程列表（ps 不可用）", "采集脚本提示：x"] }), error: "连接被服务器重置" });
        expect(text(html)).toContain("刷新失败，显示的是上次数据：连接被服务器重置");
        expect(text(html)).toContain("web-1");
        expect(html).toContain("<p>未读取到进程列表（ps 不可用）</p><p>采集脚本提示：x</p>");
    });

    it("fills the gaps of a sparse status without breaking on nulls", () => {
        const html = render({
            status: sample({
                kernel: "", cpuCores: 0, cpuModel: "", cpuUsagePercent: null, loadAverage: [null, null, null],
                disks: [], processes: [],
                memory: {
                    totalBytes: 0, usedBytes: 0, availableBytes: 0, usagePercent: null,
                    swapTotalBytes: 4 * 1024 ** 3, swapUsedBytes: 1024 ** 3, swapUsagePercent: null,
                },
            }),
        });
        const shown = text(html);
        expect(shown).toContain("系统信息不可用");
        expect(shown).toContain("— 核");
        expect(shown).toContain("处理器型号不可用");
        expect(shown).toContain("Load — / — / —");
        expect(shown).toContain("没有读取到真实磁盘分区。");
        expect(shown).toContain("0 个挂载点");
        expect(shown).toContain("没有读取到进程列表。");
        expect(shown).toContain("1.0 GB / 4.0 GB");
        expect(html).toContain("status-meter status-meter-thin");
        expect(html).toContain("width:1%");
        expect(shown).not.toContain("NaN");
    });

    it("shows server texts only as text", () => {
        const html = render({
            status: sample({
                hostname: EVIL, kernel: EVIL, cpuModel: EVIL, warnings: [EVIL],
                disks: [{ ...sample().disks[0], filesystem: EVIL, mountPoint: EVIL }],
                processes: [{ ...sample().processes[0], name: EVIL, user: EVIL, command: EVIL }],
            }),
            error: EVIL,
        });
        expect(html).not.toContain("<img");
        expect(html).toContain("&lt;img src=x");
    });
});

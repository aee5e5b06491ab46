// Display helpers of the status panel. Figures may come as null (a number the server printed
// that is not finite); none of these ever shows "NaN".

const BYTE_UNITS = ["B", "KB", "MB", "GB", "TB"] as const;

const finite = (value: number | null | undefined): value is number =>
    typeof value === "number" && Number.isFinite(value);

export function formatStatusBytes(n: number | null | undefined): string {
    if (!finite(n) || n <= 0) return "0 B";
    let index = 0;
    while (index < BYTE_UNITS.length - 1 && n >= 1024 ** (index + 1)) index += 1;
    const value = n / 1024 ** index;
    const text = value >= 100 || index === 0 ? value.toFixed(0) : value.toFixed(1);
    return `${text} ${BYTE_UNITS[index]}`;
}

export function formatUptime(seconds: number | null | undefined): string {
    if (!finite(seconds) || seconds <= 0) return "刚刚启动";
    const days = Math.floor(seconds / 86400);
    const hours = Math.floor((seconds % 86400) / 3600);
    const minutes = Math.floor((seconds % 3600) / 60);
    if (days > 0) return `${days} 天 ${hours} 小时`;
    if (hours > 0) return `${hours} 小时 ${minutes} 分`;
    return `${Math.max(1, minutes)} 分钟`;
}

/** A share held to 0..100 with one decimal; an unknown share reads as 0. */
export function formatUsagePercent(p: number | null | undefined): string {
    const held = finite(p) ? Math.min(100, Math.max(0, p)) : 0;
    return `${held.toFixed(1)}%`;
}

export function usageLevelClass(p: number | null | undefined): "is-critical" | "is-warn" | "" {
    if (!finite(p)) return "";
    if (p >= 85) return "is-critical";
    if (p >= 70) return "is-warn";
    return "";
}

/** Width of a meter's bar in per cent: never empty, never over full. */
export function meterWidth(p: number | null | undefined): number {
    return finite(p) ? Math.max(1, Math.min(100, p)) : 1;
}

/** The meter's current value for assistive technology. */
export function meterValue(p: number | null | undefined): number {
    return finite(p) ? Math.round(Math.min(100, Math.max(0, p))) : 0;
}

/** A figure as ps printed it (a process may use more than one processor). */
export function formatProcessPercent(p: number | null | undefined): string {
    return finite(p) ? `${p.toFixed(1)}%` : "—";
}

export function formatLoadAverage(load: readonly (number | null)[] | null | undefined): string {
    const figures = [0, 1, 2].map((i) => load?.[i]);
    return figures.map((f) => (finite(f) ? f.toFixed(2) : "—")).join(" / ");
}

/** The first `count` characters (code points, so no character is split). */
export function firstCharacters(text: string, count: number): string {
    return Array.from(text).slice(0, count).join("");
}

export function formatCollectedAt(collectedAt: number): string {
    if (!finite(collectedAt)) return "—";
    return new Date(collectedAt).toLocaleTimeString("zh-CN", { hour12: false });
}

export function processTooltip(p: {
    command: string;
    pid: number;
    user: string;
    rssKb: number;
}): string {
    return `${p.command}\nPID ${p.pid} · 用户 ${p.user} · RSS ${formatStatusBytes(p.rssKb * 1024)}`;
}

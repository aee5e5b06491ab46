// Output highlight rules: the built-in set and the normaliser for stored rules.
import { isAnsiColorKey, isHexColor, type AnsiColorKey } from "./terminal-colors";

export interface HighlightRule {
    id: string;
    name: string;
    pattern: string;
    /** An ANSI key that follows the palette, or a fixed "#rrggbb". */
    color: AnsiColorKey | string;
    enabled: boolean;
    priority: number;
    caseInsensitive: boolean;
}

export const HIGHLIGHT_RULES_VERSION = "2";
export const MAX_RULE_NAME_LENGTH = 40;
export const MAX_RULE_PATTERN_LENGTH = 4000;

const IPV4 =
    String.raw`(?<![\d.])(?:(?:25[0-5]|2[0-4]\d|1?\d?\d)\.){3}(?:25[0-5]|2[0-4]\d|1?\d?\d)(?:\/\d{1,2})?(?![\d.])`;
const IPV6 =
    String.raw`(?<![0-9A-Fa-f:])(?:(?:[0-9A-Fa-f]{1,4}:){7}[0-9A-Fa-f]{1,4}|(?:[0-9A-Fa-f]{1,4}:){1,7}:|(?:[0-9A-Fa-f]{1,4}:){1,6}:[0-9A-Fa-f]{1,4}|(?:[0-9A-Fa-f]{1,4}:){1,5}(?::[0-9A-Fa-f]{1,4}){1,2}|(?:[0-9A-Fa-f]{1,4}:){1,4}(?::[0-9A-Fa-f]{1,4}){1,3}|(?:[0-9A-Fa-f]{1,4}:){1,3}(?::[0-9A-Fa-f]{1,4}){1,4}|(?:[0-9A-Fa-f]{1,4}:){1,2}(?::[0-9A-Fa-f]{1,4}){1,5}|[0-9A-Fa-f]{1,4}:(?::[0-9A-Fa-f]{1,4}){1,6}|:(?::[0-9A-Fa-f]{1,4}){1,7}|::)(?:\/\d{1,3})?(?![0-9A-Fa-f:])`;

function builtin(
    id: string,
    name: string,
    color: AnsiColorKey,
    priority: number,
    caseInsensitive: boolean,
    pattern: string,
): HighlightRule {
    return { id: `builtin-${id}`, name, pattern, color, enabled: true, priority, caseInsensitive };
}

export const BUILTIN_HIGHLIGHT_RULES: readonly HighlightRule[] = Object.freeze([
    builtin("permissions", "Linux 文件权限", "brightYellow", 1, false,
        String.raw`(?<![\w-])[dlcbps-][rwxstST-]{9}[.+@]?(?![\w-])`),
    builtin("urls", "网址链接", "brightBlue", 2, true, String.raw`\b(?:https?|ftp):\/\/[^\s<>"']+`),
    builtin("paths", "Linux 文件路径", "brightMagenta", 3, false,
        String.raw`(?<![\w:/])(?:~\/|\.{1,2}\/|\/)?(?:[\w.@%+\-]+\/)+[\w.@%+\-]*[A-Za-z][\w.@%+\-]*\/?`),
    builtin("shell-keywords", "Shell 关键字", "magenta", 4, false,
        String.raw`\b(?:if|then|else|elif|fi|for|while|until|do|done|case|esac|function|return|select|time|break|continue)\b`),
    builtin("errors", "错误 / 失败状态", "brightRed", 5, true,
        String.raw`\b(?:error|errors|fail(?:ed|ure)?|fatal|panic|exception|denied|refused|timeout|timed out|unreachable|invalid|cannot|can't|not found|no such file)\b`),
    builtin("warnings", "警告 / 降级状态", "brightYellow", 6, true,
        String.raw`\b(?:warn(?:ing)?|deprecated|caution|retry(?:ing)?|down|no-carrier|degraded)\b`),
    builtin("success", "成功 / 活跃状态", "brightGreen", 7, true,
        String.raw`\b(?:ok|okay|success(?:ful)?|succeed(?:ed)?|passed|pass|done|complete(?:d)?|active|running|enabled|up|online|healthy)\b`),
    builtin("ip", "IPv4 / IPv6 地址", "cyan", 15, false, `${IPV4}|${IPV6}`),
    builtin("mac", "MAC 地址", "brightMagenta", 16, false,
        String.raw`\b(?:[0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}\b`),
    builtin("strings", "字符串与引号", "brightYellow", 20, false,
        String.raw`"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'`),
    builtin("env", "环境变量与参数", "cyan", 25, false, String.raw`\$\{?[A-Za-z_][A-Za-z0-9_]*\}?`),
    builtin("datetime", "时间与日期", "brightCyan", 30, false,
        String.raw`\b\d{4}-\d{2}-\d{2}(?:[ T]\d{2}:\d{2}:\d{2}(?:\.\d+)?)?\b|\b\d{2}:\d{2}:\d{2}\b`),
    builtin("numbers", "数字与计数", "brightBlue", 40, false,
        String.raw`(?<![\w.])[-+]?\d+(?:\.\d+)?(?![\w.])`),
].map((rule) => Object.freeze(rule)));

const BUILTIN_IDS = new Set(BUILTIN_HIGHLIGHT_RULES.map((rule) => rule.id));

export function freshBuiltinRules(): HighlightRule[] {
    return BUILTIN_HIGHLIGHT_RULES.map((rule) => ({ ...rule }));
}

/** Cuts a text to its first `max` Unicode characters. */
export function cutChars(text: string, max: number): string {
    const chars = Array.from(text);
    return chars.length > max ? chars.slice(0, max).join("") : text;
}

function normalizeRule(element: unknown, index: number, now: number): HighlightRule | null {
    if (typeof element !== "object" || element === null || Array.isArray(element)) return null;
    const item = element as Record<string, unknown>;
    if (typeof item.pattern !== "string" || item.pattern === "") return null;
    const id = typeof item.id === "string" && item.id !== "" ? item.id : `custom-${index}-${now}`;
    const trimmedName = typeof item.name === "string" ? item.name.trim() : "";
    const name = trimmedName !== "" ? cutChars(trimmedName, MAX_RULE_NAME_LENGTH) : `规则 ${index + 1}`;
    const color = isAnsiColorKey(item.color) || isHexColor(item.color) ? (item.color as string) : "brightCyan";
    const number = Number(item.priority === null ? 0 : item.priority);
    const priority = Number.isFinite(number) ? Math.min(999, Math.max(1, Math.round(number))) : 50;
    return {
        id,
        name,
        pattern: cutChars(item.pattern, MAX_RULE_PATTERN_LENGTH),
        color,
        enabled: item.enabled !== false,
        priority,
        caseInsensitive: Boolean(item.caseInsensitive),
    };
}

/**
 * Normalises the stored rule list (the stored text or an already parsed value).
 * `storedVersion` is the value of the rules version key; anything but "2" switches the
 * built-in rules on once. Callers that omit it get no migration.
 */
export function normalizeHighlightRules(
    raw: unknown,
    storedVersion: unknown = HIGHLIGHT_RULES_VERSION,
    now: number = Date.now(),
): HighlightRule[] {
    let value: unknown;
    try {
        if (raw === null || raw === undefined) return freshBuiltinRules();
        value = typeof raw === "string" ? JSON.parse(raw) : raw;
    } catch {
        return freshBuiltinRules();
    }
    if (!Array.isArray(value)) return freshBuiltinRules();
    const rules: HighlightRule[] = [];
    value.forEach((element, index) => {
        const rule = normalizeRule(element, index, now);
        if (rule) rules.push(rule);
    });
    return storedVersion === HIGHLIGHT_RULES_VERSION ? rules : migrateHighlightRules(rules);
}

/** Data written before the version key existed: built-in rules are switched on once. */
export function migrateHighlightRules(rules: HighlightRule[]): HighlightRule[] {
    return rules.map((rule) => (BUILTIN_IDS.has(rule.id) ? { ...rule, enabled: true } : rule));
}

export function newRuleId(): string {
    const uuid = globalThis.crypto?.randomUUID?.bind(globalThis.crypto);
    if (uuid) {
        try {
            return `custom-${uuid()}`;
        } catch {
            // Falls through to the time-based id.
        }
    }
    let random = "";
    for (let i = 0; i < 7; i += 1) random += Math.floor(Math.random() * 36).toString(36);
    return `custom-${Date.now().toString(36)}-${random}`;
}

export function createNewRule(): HighlightRule {
    return {
        id: newRuleId(),
        name: "新规则",
        pattern: String.raw`\bCUSTOM\b`,
        color: "brightCyan",
        enabled: true,
        priority: 50,
        caseInsensitive: false,
    };
}

// Editor of the output highlight rules, with a live preview over a sample text.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { Plus, RotateCcw, Trash2 } from "lucide-react";
import { HighlightMatcher, resolveRuleColor, validateRule } from "./highlight-matcher";
import { createNewRule, freshBuiltinRules, MAX_RULE_NAME_LENGTH, MAX_RULE_PATTERN_LENGTH, type HighlightRule } from "./highlight-rules";
import { slowRuleFailure, subscribeRuleHealth } from "./rule-health";
import { ANSI_COLOR_KEYS, TERMINAL_COLOR_LABELS, type TerminalPalette } from "./terminal-colors";
import "./terminal.css";

export interface HighlightRulesEditorProps {
    rules: readonly HighlightRule[];
    palette: TerminalPalette;
    onChange: (rules: HighlightRule[]) => void;
}

export const SAMPLE_TEXT = [
    "2: eth0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500 qdisc fq_codel state UP",
    "    inet 192.168.1.25/24 brd 192.168.1.255 scope global eth0",
    "    inet6 fe80::5054:ff:fe12:3456/64 scope link",
    "    link/ether 52:54:00:12:34:56 brd ff:ff:ff:ff:ff:ff",
    "-rwxr-xr-x 1 root root 4096 /usr/local/bin/backup.sh",
    "SUCCESS: uploaded https://example.com/vaxel-ssh/releases/tag/v0.9.2",
    "ERROR: permission denied, retrying...",
].join("\n");

/** The error shown for a rule: its validation error, else a time-budget failure. */
function ruleProblem(rule: HighlightRule): string | null {
    return validateRule(rule) ?? slowRuleFailure(rule);
}

function useRuleHealthVersion(): number {
    const [version, setVersion] = useState(0);
    useEffect(() => subscribeRuleHealth(() => setVersion((v) => v + 1)), []);
    return version;
}

export function HighlightRulesEditor({ rules, palette, onChange }: HighlightRulesEditorProps) {
    const [selectedId, setSelectedId] = useState<string | null>(rules[0]?.id ?? null);
    const [sample, setSample] = useState(SAMPLE_TEXT);
    const healthVersion = useRuleHealthVersion();
    const selected = rules.find((rule) => rule.id === selectedId) ?? null;
    const enabledCount = rules.filter((rule) => rule.enabled).length;

    useEffect(() => {
        if (!selected && rules.length > 0) setSelectedId(rules[0].id);
    }, [selected, rules]);

    const update = (id: string, change: Partial<HighlightRule>) =>
        onChange(rules.map((rule) => (rule.id === id ? { ...rule, ...change } : rule)));

    // A new rule lands at the end of the list, maybe below its visible part.
    const list = useRef<HTMLUListElement>(null);
    const [revealId, setRevealId] = useState<string | null>(null);
    useEffect(() => {
        if (revealId === null) return;
        const item = list.current?.querySelector<HTMLElement>(`[data-rule-id="${CSS.escape(revealId)}"]`);
        if (!item) return;
        item.scrollIntoView({ block: "nearest" });
        setRevealId(null);
    }, [revealId, rules]);

    const addRule = () => {
        const rule = createNewRule();
        onChange([...rules, rule]);
        setSelectedId(rule.id);
        setRevealId(rule.id);
    };

    const deleteSelected = () => {
        if (!selected) return;
        const rest = rules.filter((rule) => rule.id !== selected.id);
        onChange(rest);
        setSelectedId(rest[0]?.id ?? null);
    };

    const resetRules = () => {
        const fresh = freshBuiltinRules();
        onChange(fresh);
        setSelectedId(fresh[0]?.id ?? null);
    };

    const previewLines = useMemo(() => {
        const matcher = new HighlightMatcher(rules);
        matcher.beginScan();
        return sample.split("\n").map((line) => {
            const segments: Array<{ text: string; color?: string }> = [];
            let at = 0;
            for (const match of matcher.matchLine(line)) {
                if (match.start > at) segments.push({ text: line.slice(at, match.start) });
                segments.push({ text: line.slice(match.start, match.end), color: resolveRuleColor(match.color, palette) });
                at = match.end;
            }
            if (at < line.length) segments.push({ text: line.slice(at) });
            return segments;
        });
        // healthVersion: a rule set aside during a scan changes what the preview shows.
    }, [rules, palette, sample, healthVersion]);

    const onItemKey = (event: KeyboardEvent, id: string) => {
        if (event.target !== event.currentTarget) return;
        if (event.key === "Enter" || event.key === " ") {
            event.preventDefault();
            setSelectedId(id);
        }
    };

    const problem = selected ? ruleProblem(selected) : null;
    return (
        <div className="highlight-editor" data-testid="highlight-rules-editor">
            <div className="highlight-editor-main">
                <aside className="highlight-rule-list">
                    <div className="highlight-rule-list-head">
                        <strong>输出高亮规则</strong>
                        <span className="highlight-rule-count">已启用 {enabledCount} / {rules.length} 条</span>
                        <button type="button" className="btn btn-small" onClick={addRule} data-testid="highlight-add-rule">
                            <Plus size={14} aria-hidden="true" />
                            新增
                        </button>
                    </div>
                    {rules.length === 0 ? (
                        <p className="highlight-empty">
                            还没有高亮规则。点击“新增”创建第一条正则高亮规则，或恢复默认规则。
                        </p>
                    ) : (
                        <ul role="listbox" aria-label="输出高亮规则" ref={list}>
                            {rules.map((rule) => {
                                const error = ruleProblem(rule);
                                return (
                                    <li
                                        key={rule.id}
                                        role="option"
                                        aria-selected={rule.id === selectedId}
                                        tabIndex={0}
                                        className={`highlight-rule-item${rule.id === selectedId ? " is-selected" : ""}${error ? " is-invalid" : ""}`}
                                        onClick={() => setSelectedId(rule.id)}
                                        onKeyDown={(event) => onItemKey(event, rule.id)}
                                        data-testid="highlight-rule-item"
                                        data-rule-id={rule.id}
                                    >
                                        <input
                                            type="checkbox"
                                            checked={rule.enabled}
                                            aria-label={rule.name || "未命名规则"}
                                            onClick={(event) => event.stopPropagation()}
                                            onChange={(event) => update(rule.id, { enabled: event.target.checked })}
                                        />
                                        <span className="highlight-swatch" style={{ background: resolveRuleColor(rule.color, palette) }} />
                                        <span className="highlight-rule-text">
                                            <span className="highlight-rule-name">{rule.name || "未命名规则"}</span>
                                            <code className="highlight-rule-pattern" title={rule.pattern}>
                                                {rule.pattern || "（空正则）"}
                                            </code>
                                        </span>
                                        {error ? (
                                            <span className="highlight-rule-flag is-error" title={error}>!</span>
                                        ) : (
                                            <span className="highlight-rule-flag" title="优先级，数字越小越优先">P{rule.priority}</span>
                                        )}
                                    </li>
                                );
                            })}
                        </ul>
                    )}
                    <button type="button" className="btn btn-small highlight-reset" onClick={resetRules}>
                        <RotateCcw size={14} aria-hidden="true" />
                        恢复默认规则
                    </button>
                </aside>
                <section className="highlight-rule-form">
                    {selected ? (
                        <RuleForm rule={selected} palette={palette} problem={problem} onUpdate={(change) => update(selected.id, change)} onDelete={deleteSelected} />
                    ) : (
                        <div className="highlight-no-selection">
                            <strong>没有选中的规则</strong>
                            <p>从左侧选择一条规则，或者点击“新增”创建自定义高亮规则。</p>
                        </div>
                    )}
                </section>
            </div>
            <section className="highlight-preview">
                <div className="highlight-preview-head">
                    <strong>规则匹配预览</strong>
                    <button type="button" className="btn btn-small" onClick={() => setSample(SAMPLE_TEXT)}>
                        恢复示例文本
                    </button>
                </div>
                <div
                    className="highlight-preview-box"
                    style={{ background: palette.colors.background, color: palette.colors.foreground }}
                    data-testid="highlight-preview"
                >
                    {previewLines.map((segments, index) => (
                        <div key={index} className="highlight-preview-line">
                            {segments.length === 0
                                ? " "
                                : segments.map((segment, i) => (
                                      <span key={i} style={segment.color ? { color: segment.color } : undefined}>
                                          {segment.text}
                                      </span>
                                  ))}
                        </div>
                    ))}
                </div>
                <label className="field">
                    <span>测试文本（可粘贴你自己的 ip a 输出）</span>
                    <textarea rows={3} value={sample} onChange={(event) => setSample(event.target.value)} />
                </label>
            </section>
        </div>
    );
}

interface RuleFormProps {
    rule: HighlightRule;
    palette: TerminalPalette;
    problem: string | null;
    onUpdate: (change: Partial<HighlightRule>) => void;
    onDelete: () => void;
}

function RuleForm({ rule, palette, problem, onUpdate, onDelete }: RuleFormProps) {
    const resolved = resolveRuleColor(rule.color, palette);
    const onPriority = (text: string) => {
        const value = parseInt(text, 10);
        if (Number.isFinite(value)) onUpdate({ priority: Math.min(999, Math.max(1, value)) });
    };
    return (
        <div className="highlight-form" data-testid="highlight-rule-form">
            <div className="highlight-form-head">
                <span className="highlight-swatch" style={{ background: resolved }} />
                <strong>{rule.name || "未命名规则"}</strong>
                <button type="button" className="btn btn-small btn-danger-ghost" onClick={onDelete}>
                    <Trash2 size={14} aria-hidden="true" />
                    删除规则
                </button>
            </div>
            <p className="highlight-form-note">修改后立即生效；已显示的历史字符不会重绘，新输出会使用新规则。</p>
            <div className="highlight-form-row">
                <label className="field">
                    <span>规则名称</span>
                    <input
                        value={rule.name}
                        maxLength={MAX_RULE_NAME_LENGTH}
                        placeholder="例如：IPv4 / IPv6 地址"
                        onChange={(event) => onUpdate({ name: event.target.value })}
                    />
                </label>
                <label className="field field-narrow">
                    <span>优先级</span>
                    <input type="number" min={1} max={999} value={rule.priority} onChange={(event) => onPriority(event.target.value)} />
                    <small>数字越小越优先</small>
                </label>
            </div>
            <label className={`field${problem ? " is-invalid" : ""}`}>
                <span>正则表达式</span>
                <textarea
                    rows={2}
                    value={rule.pattern}
                    maxLength={MAX_RULE_PATTERN_LENGTH}
                    aria-invalid={problem ? true : undefined}
                    spellCheck={false}
                    onChange={(event) => onUpdate({ pattern: event.target.value })}
                />
                <small>{problem ?? "使用 JavaScript 正则，一次匹配一行终端文本；可用 (?=…) / (?<=…) 等断言精确限定上下文。"}</small>
            </label>
            <div className="highlight-form-checks">
                <label>
                    <input type="checkbox" checked={rule.caseInsensitive} onChange={(event) => onUpdate({ caseInsensitive: event.target.checked })} />
                    忽略大小写
                </label>
                <label>
                    <input type="checkbox" checked={rule.enabled} onChange={(event) => onUpdate({ enabled: event.target.checked })} />
                    启用此规则
                </label>
            </div>
            <div className="field">
                <span>高亮颜色</span>
                <div className="highlight-color-choices">
                    {ANSI_COLOR_KEYS.map((key) => {
                        const label = TERMINAL_COLOR_LABELS[key];
                        return (
                            <button
                                key={key}
                                type="button"
                                className={`highlight-color-button${rule.color === key ? " is-selected" : ""}`}
                                style={{ background: palette.colors[key] }}
                                title={`${label} · 跟随终端配色自动变化`}
                                aria-label={`${label}色（跟随终端配色）`}
                                aria-pressed={rule.color === key}
                                onClick={() => onUpdate({ color: key })}
                            />
                        );
                    })}
                    <label className="highlight-color-picker">
                        <input type="color" value={resolved} onChange={(event) => onUpdate({ color: event.target.value.toLowerCase() })} />
                        <span>固定自定义色</span>
                        <code>{resolved}</code>
                    </label>
                </div>
                <small>调色板色块会跟随终端配色（预设或自定义）变化；右侧颜色选择器可设置固定十六进制颜色。</small>
            </div>
        </div>
    );
}


// Regular-expression highlighting of one terminal line at a time.
// Higher-priority rules claim characters first; a match touching a claimed character is dropped.
import type { HighlightRule } from "./highlight-rules";
import { isAnsiColorKey, isHexColor, type TerminalPalette } from "./terminal-colors";
import { RULE_TIME_BUDGET_MS, markRuleSlow, slowRuleFailure, slowRuleMessage } from "./rule-health";

export interface HighlightMatch {
    start: number;
    end: number;
    /** The colour as written in the rule (ANSI key or hex). */
    color: string;
}

interface CompiledRule {
    rule: HighlightRule;
    regex: RegExp;
    setAside: boolean;
}

export function validateRule(rule: Pick<HighlightRule, "pattern" | "caseInsensitive">): string | null {
    if (rule.pattern.trim() === "") return "请输入正则表达式";
    try {
        new RegExp(rule.pattern, rule.caseInsensitive ? "i" : "");
        return null;
    } catch (error) {
        const message = error instanceof Error ? error.message : "";
        return message ? `正则表达式无效：${message}` : "正则表达式无效";
    }
}

export function resolveRuleColor(color: string, palette: TerminalPalette): string {
    if (isHexColor(color)) return color.toLowerCase();
    if (isAnsiColorKey(color)) return palette.colors[color];
    return palette.colors.brightCyan;
}

export function compileHighlightRules(rules: readonly HighlightRule[]): CompiledRule[] {
    const ordered = rules
        .filter((rule) => rule.enabled)
        .sort((a, b) => a.priority - b.priority || a.id.localeCompare(b.id));
    const compiled: CompiledRule[] = [];
    for (const rule of ordered) {
        if (validateRule(rule) !== null) continue;
        const regex = new RegExp(rule.pattern, rule.caseInsensitive ? "gi" : "g");
        compiled.push({ rule, regex, setAside: slowRuleFailure(rule) !== null });
    }
    return compiled;
}

export interface MatcherOptions {
    /** Time a rule may spend per scan before it is set aside. */
    budgetMs?: number;
    now?: () => number;
}

const defaultNow = () =>
    typeof performance !== "undefined" && performance.now ? performance.now() : Date.now();

export class HighlightMatcher {
    private m_rules: CompiledRule[];
    private readonly m_budget: number;
    private readonly m_now: () => number;
    private m_spent = new Map<CompiledRule, number>();

    constructor(rules: readonly HighlightRule[], options: MatcherOptions = {}) {
        this.m_rules = compileHighlightRules(rules);
        this.m_budget = options.budgetMs ?? RULE_TIME_BUDGET_MS;
        this.m_now = options.now ?? defaultNow;
    }

    get ruleCount(): number {
        return this.m_rules.length;
    }

    /** Starts a new scan: every rule gets its full time budget again. */
    beginScan(): void {
        this.m_spent = new Map();
        for (const compiled of this.m_rules) compiled.setAside = slowRuleFailure(compiled.rule) !== null;
    }

    matchLine(text: string): HighlightMatch[] {
        if (text === "" || this.m_rules.length === 0) return [];
        const claimed = new Uint8Array(text.length);
        const result: HighlightMatch[] = [];
        for (const compiled of this.m_rules) {
            if (compiled.setAside) continue;
            const found = this.runRule(compiled, text, claimed);
            if (!found) continue;
            for (const match of found) {
                claimed.fill(1, match.start, match.end);
                result.push(match);
            }
        }
        return result.sort((a, b) => a.start - b.start);
    }

    /** Returns the rule's matches on this line, or null once the rule ran past its budget. */
    private runRule(compiled: CompiledRule, text: string, claimed: Uint8Array): HighlightMatch[] | null {
        const { regex, rule } = compiled;
        const started = this.m_now();
        const spentBefore = this.m_spent.get(compiled) ?? 0;
        const matches: HighlightMatch[] = [];
        regex.lastIndex = 0;
        while (regex.lastIndex <= text.length) {
            const match = regex.exec(text);
            if (spentBefore + (this.m_now() - started) > this.m_budget) {
                compiled.setAside = true;
                markRuleSlow(rule, slowRuleMessage(this.m_budget));
                return null;
            }
            if (!match) break;
            const start = match.index;
            const end = start + match[0].length;
            if (end === start) {
                regex.lastIndex = start + 1;
                continue;
            }
            if (claimed.subarray(start, end).some((mark) => mark !== 0)) continue;
            matches.push({ start, end, color: rule.color });
        }
        this.m_spent.set(compiled, spentBefore + (this.m_now() - started));
        return matches;
    }
}

/** One cell of a terminal line as the overlay sees it. */
export interface LineCell {
    chars: string;
    width: number;
}

export interface CellSpan {
    col: number;
    width: number;
}

/** Maps UTF-16 positions of a line's text to the cells they are drawn in. */
export function mapTextToCells(cells: readonly LineCell[]): (position: number) => CellSpan {
    const spans: CellSpan[] = [];
    cells.forEach((cell, col) => {
        if (cell.width === 0) return;
        const units = cell.chars === "" ? 1 : cell.chars.length;
        for (let i = 0; i < units; i += 1) spans.push({ col, width: cell.width });
    });
    return (position) => {
        if (position < spans.length) return spans[position];
        const last = spans[spans.length - 1];
        const col = last ? Math.min(last.col, Math.max(0, cells.length - 1)) : 0;
        return { col, width: 1 };
    };
}

/** The cell range a match covers: from its first cell to the end of its last character's cell. */
export function matchCellRange(
    toCell: (position: number) => CellSpan,
    match: Pick<HighlightMatch, "start" | "end">,
): CellSpan | null {
    const first = toCell(match.start);
    const last = toCell(match.end - 1);
    const width = last.col + last.width - first.col;
    return width > 0 ? { col: first.col, width } : null;
}

export function matchSignature(matches: readonly HighlightMatch[]): string {
    return matches.map((m) => `${m.start}:${m.end}:${m.color}`).join("|");
}

// Rules that ran past their time budget are set aside for the rest of the run.
// Keyed by the rule's pattern and flags, so editing the pattern gives it a fresh chance.
import type { HighlightRule } from "./highlight-rules";

export const RULE_TIME_BUDGET_MS = 40;

export function slowRuleMessage(budgetMs: number): string {
    return `正则表达式匹配耗时过长（超过 ${budgetMs} 毫秒），已暂停此规则`;
}

type Listener = () => void;

const slowRules = new Map<string, string>();
const listeners = new Set<Listener>();

function ruleKey(rule: Pick<HighlightRule, "id" | "pattern" | "caseInsensitive">): string {
    return `${rule.id}\u0000${rule.caseInsensitive ? "i" : ""}\u0000${rule.pattern}`;
}

export function slowRuleFailure(
    rule: Pick<HighlightRule, "id" | "pattern" | "caseInsensitive">,
): string | null {
    return slowRules.get(ruleKey(rule)) ?? null;
}

export function markRuleSlow(
    rule: Pick<HighlightRule, "id" | "pattern" | "caseInsensitive">,
    message: string,
): void {
    const key = ruleKey(rule);
    if (slowRules.get(key) === message) return;
    slowRules.set(key, message);
    for (const listener of Array.from(listeners)) listener();
}

export function subscribeRuleHealth(listener: Listener): () => void {
    listeners.add(listener);
    return () => {
        listeners.delete(listener);
    };
}

/** For tests: forget every mark. */
export function resetRuleHealth(): void {
    slowRules.clear();
}

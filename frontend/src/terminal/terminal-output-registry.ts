// Recent terminal output offered per session (read by the AI panel).

export type TerminalOutputProvider = (lines: number) => string;

const providers = new Map<string, TerminalOutputProvider>();

export function registerTerminalOutput(
    sessionId: string,
    provider: TerminalOutputProvider,
): () => void {
    providers.set(sessionId, provider);
    return () => {
        // A newer view of the same session may have replaced this provider.
        if (providers.get(sessionId) === provider) providers.delete(sessionId);
    };
}

export function readTerminalOutput(sessionId: string, lines = 140): string {
    if (!sessionId) return "";
    const provider = providers.get(sessionId);
    if (!provider) return "";
    try {
        return provider(lines);
    } catch {
        return "";
    }
}

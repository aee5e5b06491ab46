// Tells what the user typed or pasted apart from the emulator's own replies.
//
// The emulator's data event carries both: keys and pastes, but also answers to the remote
// side's queries (cursor position, device attributes) and focus and mouse reports. Only the
// user's own input may be copied to other sessions or fed to the typed-command tracker;
// replies belong to the session whose screen produced them.
//
// Two windows mark user input:
// - key window: opened by the emulator's key hook, which runs inside its key handler just
//   before that handler emits the key's data; it closes at the next microtask, that is as
//   soon as the handler returns. Anything emitted inside it is the key's data.
// - event window: opened by a paste, input or composition event seen on the way down to the
//   emulator, whose data may follow a timer turn later. It only accepts data that cannot be a
//   reply: replies always begin with ESC, while pasted text begins with ESC only when the
//   remote side asked for bracketed paste, and then with ESC [ 200 ~.

export type InputOrigin = "user" | "reply";

export interface OriginScheduler {
    microtask(callback: () => void): void;
    /** Runs after the zero-delay timers that were scheduled before this call. */
    afterTimers(callback: () => void): void;
}

export const browserScheduler: OriginScheduler = {
    microtask: (callback) => queueMicrotask(callback),
    afterTimers: (callback) => {
        setTimeout(() => setTimeout(callback, 0), 0);
    },
};

const BRACKETED_PASTE_START = "\x1b[200~";

export class InputOriginTracker {
    private m_keys = 0;
    private m_events = 0;

    constructor(private readonly m_scheduler: OriginScheduler = browserScheduler) {}

    /** Called from the emulator's key hook (keydown and keypress). */
    markKeyEvent(): void {
        this.m_keys += 1;
        this.m_scheduler.microtask(() => {
            this.m_keys -= 1;
        });
    }

    /** Called for paste, input and composition events before the emulator handles them. */
    markUserEvent(): void {
        this.m_events += 1;
        this.m_scheduler.afterTimers(() => {
            this.m_events -= 1;
        });
    }

    /** Runs a synchronous action (such as a paste the view performs itself) as user input. */
    asUser(action: () => void): void {
        this.m_keys += 1;
        try {
            action();
        } finally {
            this.m_keys -= 1;
        }
    }

    classify(data: string): InputOrigin {
        if (this.m_keys > 0) return "user";
        if (this.m_events > 0 && (!data.startsWith("\x1b") || data.startsWith(BRACKETED_PASTE_START))) {
            return "user";
        }
        return "reply";
    }
}

export interface InputRoute {
    /** Whether onInput (the typed-command tracker) sees it. */
    track: boolean;
    /** Other sessions that also receive it. */
    broadcastTo: string[];
}

/** Where one piece of emulator input goes besides its own session, which always gets it. */
export function routeInput(
    origin: InputOrigin,
    sessionId: string,
    broadcastEnabled: boolean,
    broadcastTargetIds: readonly string[],
): InputRoute {
    if (origin !== "user") return { track: false, broadcastTo: [] };
    const targets = broadcastEnabled
        ? Array.from(new Set(broadcastTargetIds)).filter((id) => id !== sessionId)
        : [];
    return { track: true, broadcastTo: targets };
}

// The cursor blinks while the user works and stays solid once they stop, as GTK's own text
// fields do after its default blink timeout. Without a GPU each blink is a composite of the whole
// window on the CPU: a blinking idle terminal alone costs several percent of a core.
export const BLINK_TIMEOUT_MS = 10_000;

/** What the watch needs of an xterm.js terminal. */
export interface BlinkingTerminal {
    options: { cursorBlink?: boolean };
}

export interface BlinkClock {
    now(): number;
    setTimeout(callback: () => void, ms: number): unknown;
    clearTimeout(handle: unknown): void;
}

const SYSTEM_CLOCK: BlinkClock = {
    now: () => performance.now(),
    setTimeout: (callback, ms) => setTimeout(callback, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class CursorBlinkTimeout {
    private m_last = 0;
    private m_timer: unknown = null;

    constructor(
        private readonly m_terminal: BlinkingTerminal,
        private readonly m_clock: BlinkClock = SYSTEM_CLOCK,
    ) {
        this.activity();
    }

    /** The user typed or came back to the terminal: blink again for a while. Cheap per key. */
    activity(): void {
        this.m_last = this.m_clock.now();
        if (!this.m_terminal.options.cursorBlink) this.m_terminal.options.cursorBlink = true;
        if (this.m_timer === null) this.arm(BLINK_TIMEOUT_MS);
    }

    dispose(): void {
        if (this.m_timer !== null) this.m_clock.clearTimeout(this.m_timer);
        this.m_timer = null;
    }

    private arm(ms: number): void {
        this.m_timer = this.m_clock.setTimeout(() => this.expire(), ms);
    }

    private expire(): void {
        const left = this.m_last + BLINK_TIMEOUT_MS - this.m_clock.now();
        if (left > 0) return this.arm(left);
        this.m_timer = null;
        this.m_terminal.options.cursorBlink = false;
    }
}

// The theme button's gestures: a click toggles the theme, while a 480 ms press or a right click
// opens the quick menu, and the click that ends a long press does nothing more. The button keeps
// the pointer while pressed, so it hears of a pointer that moves off it through its moves.
export const LONG_PRESS_MS = 480;

export class ThemeButtonGesture {
    private timer: ReturnType<typeof setTimeout> | null = null;
    private pressedAt = 0;
    private ignoreNextClick = false;
    private offButton = false;

    constructor(
        private readonly onOpenMenu: () => void,
        private readonly delay: number = LONG_PRESS_MS,
    ) {}

    /** A pointer button went down (at: the event's time stamp); only the primary button starts the timer. */
    press(button: number, at = 0): void {
        if (button !== 0) return;
        this.stop();
        this.pressedAt = at;
        this.ignoreNextClick = false;
        this.offButton = false;
        this.timer = setTimeout(() => {
            this.timer = null;
            this.ignoreNextClick = true;
            this.onOpenMenu();
        }, this.delay);
    }

    /**
     * Release of the pointer (at: the event's time stamp). A busy page may run the release before
     * the timer although the button was held long enough: the time stamps decide then.
     */
    release(at: number): void {
        const held = this.timer !== null && at - this.pressedAt >= this.delay;
        this.stop();
        if (held) {
            this.ignoreNextClick = true;
            this.onOpenMenu();
        } else if (this.offButton) {
            // Released off the button: no click, although the held pointer may still bring one.
            this.ignoreNextClick = true;
        }
    }

    /**
     * Where the pointer is while pressed (a move or a leave; buttons: the event's held buttons).
     * Off the button it stops the timer. A report with the primary button up is not of this
     * press: WebKit at times reports a leave at the real X pointer's position, which holds no
     * button while an automation client presses, and that must not end a long press.
     */
    pointerAt(onButton: boolean, buttons: number): void {
        if ((buttons & 1) === 0) return;
        this.offButton = !onButton;
        if (!onButton) this.stop();
    }

    /** Cancel of the pointer, and the end of the button. */
    stop(): void {
        if (this.timer !== null) {
            clearTimeout(this.timer);
            this.timer = null;
        }
    }

    contextMenu(): void {
        this.stop();
        this.onOpenMenu();
    }

    /** Whether this click acts (closes the open menu or toggles the theme). */
    click(): boolean {
        if (this.ignoreNextClick) {
            this.ignoreNextClick = false;
            return false;
        }
        return true;
    }
}

// The theme button's gestures: a click toggles the theme, while a 480 ms press or a right click
// opens the quick menu, and the click that ends a long press does nothing more.
export const LONG_PRESS_MS = 480;

export class ThemeButtonGesture {
    private timer: ReturnType<typeof setTimeout> | null = null;
    private ignoreNextClick = false;

    constructor(
        private readonly onOpenMenu: () => void,
        private readonly delay: number = LONG_PRESS_MS,
    ) {}

    /** A pointer button went down; only the primary button starts the timer. */
    press(button: number): void {
        if (button !== 0) return;
        this.stop();
        this.ignoreNextClick = false;
        this.timer = setTimeout(() => {
            this.timer = null;
            this.ignoreNextClick = true;
            this.onOpenMenu();
        }, this.delay);
    }

    /** Release, leave or cancel of the pointer, and the end of the button. */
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

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LONG_PRESS_MS, ThemeButtonGesture } from "./theme-button-gesture";

describe("ThemeButtonGesture", () => {
    let opened: number;
    let gesture: ThemeButtonGesture;
    beforeEach(() => {
        vi.useFakeTimers();
        opened = 0;
        gesture = new ThemeButtonGesture(() => (opened += 1));
    });
    afterEach(() => vi.useRealTimers());

    it("a short click toggles and opens nothing", () => {
        gesture.press(0);
        vi.advanceTimersByTime(LONG_PRESS_MS - 1);
        gesture.stop();
        vi.advanceTimersByTime(1000);
        expect(opened).toBe(0);
        expect(gesture.click()).toBe(true);
    });

    it("a 480 ms press opens the menu and swallows the click that follows", () => {
        gesture.press(0);
        vi.advanceTimersByTime(LONG_PRESS_MS);
        expect(opened).toBe(1);
        gesture.stop();
        expect(gesture.click()).toBe(false);
        // The next ordinary click acts again.
        gesture.press(0);
        gesture.stop();
        expect(gesture.click()).toBe(true);
    });

    it("a release handled before the timer still opens the menu when the button was held long enough", () => {
        gesture.press(0, 1000);
        gesture.release(1000 + LONG_PRESS_MS + 400);
        expect(opened).toBe(1);
        expect(gesture.click()).toBe(false);
        vi.advanceTimersByTime(1000);
        expect(opened).toBe(1);
        // A short press released at once is still a click.
        gesture.press(0, 5000);
        gesture.release(5000 + LONG_PRESS_MS - 1);
        vi.advanceTimersByTime(1000);
        expect(opened).toBe(1);
        expect(gesture.click()).toBe(true);
    });

    it("leaving the button before 480 ms cancels the press", () => {
        gesture.press(0);
        vi.advanceTimersByTime(300);
        gesture.stop();
        vi.advanceTimersByTime(300);
        expect(opened).toBe(0);
    });

    it("a press of another button starts no timer", () => {
        gesture.press(2);
        vi.advanceTimersByTime(1000);
        expect(opened).toBe(0);
    });

    it("a right click opens at once and stops a running press", () => {
        gesture.press(0);
        vi.advanceTimersByTime(200);
        gesture.contextMenu();
        expect(opened).toBe(1);
        vi.advanceTimersByTime(1000);
        expect(opened).toBe(1);
    });

    it("a press after a long press that ended outside the button acts normally", () => {
        gesture.press(0);
        vi.advanceTimersByTime(LONG_PRESS_MS);
        gesture.stop(); // released elsewhere: no click came
        gesture.press(0);
        gesture.stop();
        expect(gesture.click()).toBe(true);
    });

    it.each([
        // [what, reports while pressed ([on the button, held buttons]), opened, click acts]
        ["a press that moves off the button before 480 ms opens nothing and is no click", [[false, 1]], 0, false],
        ["a press that strays off and back is a plain click", [[false, 1], [true, 1]], 0, true],
        ["moves on the button change nothing", [[true, 1], [true, 1]], 1, false],
        ["a leave reported with no button held (the X pointer's) is not of this press", [[false, 0]], 1, false],
        ["a right-button drag off it is not of this press either", [[false, 2]], 1, false],
    ] as const)("%s", (_what, reports, expectedOpened, clickActs) => {
        gesture.press(0, 0);
        vi.advanceTimersByTime(100);
        for (const [onButton, buttons] of reports) gesture.pointerAt(onButton, buttons);
        vi.advanceTimersByTime(LONG_PRESS_MS);
        gesture.release(100 + LONG_PRESS_MS);
        expect(opened).toBe(expectedOpened);
        expect(gesture.click()).toBe(clickActs);
    });
});

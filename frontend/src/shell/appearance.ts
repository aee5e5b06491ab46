// Applies the application theme and the window-icon face.
import { setAppIcon, setWindowTheme, type AppIconMood } from "../bridge/command-client";
import { frontEndStore, type AppTheme } from "../preferences/front-end-store";

export function applyTheme(theme: AppTheme): void {
    const root = document.documentElement;
    root.setAttribute("data-theme", theme);
    root.style.colorScheme = theme;
    const meta = document.querySelector('meta[name="theme-color"]');
    meta?.setAttribute("content", theme === "light" ? "#f3f6fa" : "#0a0d13");
    frontEndStore().writeTheme(theme);
    setWindowTheme(theme).catch(() => {
        // The page keeps its theme; only the window frame stays as it was.
    });
}

export function applyAppIcon(mood: AppIconMood): void {
    frontEndStore().writeAppIcon(mood);
    setAppIcon(mood).catch((error: unknown) => {
        console.warn("[vaxel-ssh] failed to apply default window icon", error);
    });
}

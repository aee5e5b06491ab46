// The quick theme menu: the application theme and the terminal palette presets.
import type { ReactNode } from "react";
import { Check, Moon, Palette, Sun } from "lucide-react";
import type { AppTheme } from "../preferences/front-end-store";
import {
    FIRST_GUOFENG_PRESET_ID,
    GUOFENG_GROUP_TITLE,
    TERMINAL_PALETTE_PRESETS,
    type TerminalPalette,
    type TerminalPalettePreference,
} from "../terminal";

export interface ThemeQuickMenuProps {
    theme: AppTheme;
    palettePreference: TerminalPalettePreference;
    currentPalette: TerminalPalette;
    onSelectTheme: (theme: AppTheme) => void;
    onSelectPalette: (preference: TerminalPalettePreference) => void;
    onOpenFull: () => void;
    className?: string;
}

export function ThemeQuickMenu(props: ThemeQuickMenuProps) {
    const { palettePreference: preference } = props;
    const themeChoice = (value: AppTheme, label: string, icon: ReactNode) => (
        <button
            type="button"
            aria-pressed={props.theme === value}
            className={props.theme === value ? "theme-choice active" : "theme-choice"}
            onClick={() => props.onSelectTheme(value)}
        >
            {icon}
            <span>{label}</span>
            {props.theme === value && <Check size={14} className="check" />}
        </button>
    );
    return (
        <div
            className={["theme-quick-menu", props.className].filter(Boolean).join(" ")}
            role="dialog"
            aria-label="快速切换主题"
            data-testid="theme-quick-menu"
        >
            <header className="theme-quick-heading">
                <Palette size={16} />
                <div>
                    <strong>快速主题</strong>
                    <span>点击切换 · 当前终端配色：{props.currentPalette.name}</span>
                </div>
            </header>
            <div className="theme-quick-section">
                <span className="theme-quick-label">应用界面</span>
                <div className="theme-choices">
                    {themeChoice("dark", "暗色", <Moon size={15} />)}
                    {themeChoice("light", "亮色", <Sun size={15} />)}
                </div>
            </div>
            <div className="theme-quick-section">
                <span className="theme-quick-label">
                    终端配色
                    {preference.mode === "custom" && <span className="tag">自定义中</span>}
                </span>
                <div className="palette-tiles">
                    <button
                        type="button"
                        aria-pressed={preference.mode === "auto"}
                        className={preference.mode === "auto" ? "palette-tile active" : "palette-tile"}
                        onClick={() => props.onSelectPalette({ mode: "auto" })}
                    >
                        <span className="palette-swatch auto" aria-hidden="true">Aa</span>
                        <span className="palette-name">跟随应用</span>
                        {preference.mode === "auto" && <Check size={13} className="check" />}
                    </button>
                    {TERMINAL_PALETTE_PRESETS.map((preset) => {
                        const selected = preference.mode === "preset" && preference.presetId === preset.id;
                        const c = preset.colors;
                        return [
                            preset.id === FIRST_GUOFENG_PRESET_ID ? (
                                <div key="guofeng-title" className="palette-group-title">{GUOFENG_GROUP_TITLE}</div>
                            ) : null,
                            <button
                                key={preset.id}
                                type="button"
                                aria-pressed={selected}
                                title={preset.name}
                                className={selected ? "palette-tile active" : "palette-tile"}
                                onClick={() => props.onSelectPalette({ mode: "preset", presetId: preset.id })}
                            >
                                <span
                                    className="palette-swatch"
                                    aria-hidden="true"
                                    style={{ background: c.background, color: c.foreground, borderColor: `${c.cyan}55` }}
                                >
                                    <span style={{ color: c.green }}>{"\u276F"}</span>
                                    <span style={{ color: c.brightCyan }}>Aa</span>
                                    <span className="palette-cursor" style={{ background: c.cursor }} />
                                </span>
                                <span className="palette-name">{preset.name}</span>
                                {selected && <Check size={13} className="check" />}
                            </button>,
                        ];
                    })}
                </div>
            </div>
            <footer className="theme-quick-footer">
                <span>长按主题按钮可再次打开此面板</span>
                <button type="button" className="button ghost small" onClick={props.onOpenFull}>
                    完整终端外观设置
                </button>
            </footer>
        </div>
    );
}

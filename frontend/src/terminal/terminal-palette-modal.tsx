// Terminal appearance dialog: palette choice with live preview, and the highlight rules.
import { useEffect, useState } from "react";
import { Check, X } from "lucide-react";
import { HighlightRulesEditor } from "./highlight-rules-editor";
import type { HighlightRule } from "./highlight-rules";
import { customPreferenceFrom, resolveTerminalPalette, type PaletteAppTheme } from "./palette-preference";
import {
    ANSI_COLOR_KEYS,
    FIRST_GUOFENG_PRESET_ID,
    GUOFENG_GROUP_TITLE,
    TERMINAL_COLOR_GROUPS,
    TERMINAL_COLOR_LABELS,
    TERMINAL_PALETTE_PRESETS,
    type TerminalColorKey,
    type TerminalPalette,
    type TerminalPalettePreference,
} from "./terminal-colors";
import "./terminal.css";

export interface TerminalPaletteModalProps {
    preference: TerminalPalettePreference;
    appTheme: PaletteAppTheme;
    highlightRules: readonly HighlightRule[];
    onChange: (preference: TerminalPalettePreference) => void;
    onHighlightRulesChange: (rules: HighlightRule[]) => void;
    onClose: () => void;
}

type ModalTab = "palette" | "highlight";

export function TerminalPaletteModal(props: TerminalPaletteModalProps) {
    const { preference, appTheme, highlightRules, onChange, onClose } = props;
    const [tab, setTab] = useState<ModalTab>("palette");
    const palette = resolveTerminalPalette(preference, appTheme);
    const enabled = highlightRules.filter((rule) => rule.enabled).length;

    useEffect(() => {
        const onKey = (event: KeyboardEvent) => {
            if (event.key !== "Escape") return;
            event.preventDefault();
            onClose();
        };
        window.addEventListener("keydown", onKey);
        return () => window.removeEventListener("keydown", onKey);
    }, [onClose]);

    return (
        <div
            className="modal-backdrop palette-backdrop"
            onMouseDown={(event) => {
                if (event.target === event.currentTarget) onClose();
            }}
        >
            <div className="palette-modal" role="dialog" aria-modal="true" aria-labelledby="palette-modal-title" data-testid="terminal-palette-modal">
                <header className="palette-modal-head">
                    <div>
                        <h2 id="palette-modal-title">{tab === "palette" ? "终端配色" : "输出高亮"}</h2>
                        <p>
                            {tab === "palette"
                                ? "选择预设或自定义终端背景、文字与 ANSI 颜色，正在运行的终端会实时更新"
                                : "用正则表达式为终端输出细节上色，例如 IP 地址、URL、错误状态和文件权限"}
                        </p>
                    </div>
                    <button type="button" className="icon-button" aria-label="关闭终端外观设置" onClick={onClose}>
                        <X size={16} />
                    </button>
                </header>
                <div className="palette-tabs" role="tablist" aria-label="终端外观设置">
                    <button type="button" role="tab" aria-selected={tab === "palette"} className={tab === "palette" ? "is-active" : ""} onClick={() => setTab("palette")}>
                        配色方案
                    </button>
                    <button type="button" role="tab" aria-selected={tab === "highlight"} className={tab === "highlight" ? "is-active" : ""} onClick={() => setTab("highlight")}>
                        输出高亮 <span className="palette-tab-count">{enabled}/{highlightRules.length}</span>
                    </button>
                </div>
                <div className="palette-modal-body">
                    {tab === "palette" ? (
                        <PaletteTab preference={preference} palette={palette} onChange={onChange} />
                    ) : (
                        <HighlightRulesEditor rules={highlightRules} palette={palette} onChange={props.onHighlightRulesChange} />
                    )}
                </div>
                <footer className="palette-modal-foot">
                    <span>
                        {tab === "palette"
                            ? "配色只影响终端显示，不改变应用界面主题；选择会自动保存。"
                            : "高亮只叠加在终端显示层，不修改远端内容或复制出的文本；规则会自动保存，仅对新输出生效。"}
                    </span>
                    <button type="button" className="btn btn-primary" onClick={onClose}>
                        完成
                    </button>
                </footer>
            </div>
        </div>
    );
}

function PaletteSwatch({ palette }: { palette: TerminalPalette }) {
    const c = palette.colors;
    return (
        <span className="palette-swatch" style={{ background: c.background, color: c.foreground }} aria-hidden="true">
            <span style={{ color: c.green }}>❯</span>
            <span style={{ color: c.brightCyan }}>Aa</span>
            <span className="palette-swatch-cursor" style={{ background: c.cursor }} />
        </span>
    );
}

interface PaletteTabProps {
    preference: TerminalPalettePreference;
    palette: TerminalPalette;
    onChange: (preference: TerminalPalettePreference) => void;
}

function PaletteTab({ preference, palette, onChange }: PaletteTabProps) {
    const custom = preference.mode === "custom";
    const chip = preference.mode === "auto" ? `跟随应用主题 · ${palette.name}` : palette.name;
    const setColor = (key: TerminalColorKey, value: string) => {
        if (preference.mode !== "custom") return;
        onChange({ mode: "custom", colors: { ...preference.colors, [key]: value.toLowerCase() } });
    };
    return (
        <div className="palette-tab">
            <div className="palette-choices">
                <div className="palette-label">应用主题</div>
                <button type="button" className={`palette-card${preference.mode === "auto" ? " is-selected" : ""}`} onClick={() => onChange({ mode: "auto" })}>
                    <span className="palette-card-text">
                        <strong>跟随应用主题</strong>
                        <small>暗色 / 亮色模式自动切换</small>
                    </span>
                    {preference.mode === "auto" && <Check size={15} className="palette-check" />}
                </button>
                <div className="palette-label">默认配色预设</div>
                {TERMINAL_PALETTE_PRESETS.map((preset) => {
                    const selected = preference.mode === "preset" && preference.presetId === preset.id;
                    return (
                        <div key={preset.id} className="palette-card-wrap">
                            {preset.id === FIRST_GUOFENG_PRESET_ID && <div className="palette-group-heading">{GUOFENG_GROUP_TITLE}</div>}
                            <button
                                type="button"
                                className={`palette-card${selected ? " is-selected" : ""}`}
                                title={`使用 ${preset.name} 配色`}
                                onClick={() => onChange({ mode: "preset", presetId: preset.id })}
                            >
                                <PaletteSwatch palette={preset} />
                                <span className="palette-card-text">
                                    <strong>{preset.name}</strong>
                                </span>
                                {selected && <Check size={15} className="palette-check" />}
                            </button>
                        </div>
                    );
                })}
            </div>
            <div className="palette-preview-side">
                <div className="palette-preview-head">
                    <strong>实时预览</strong>
                    <span className="palette-chip">{chip}</span>
                </div>
                <PalettePreview palette={palette} />
                <div className="palette-custom">
                    <div className="palette-custom-head">
                        <strong>自定义配色</strong>
                        {custom && <span className="palette-badge">已启用</span>}
                    </div>
                    <p>{custom ? "调整下面的颜色会立即生效并保存到本机" : "从当前配色开始，自定义背景、文字、光标、选区和 16 个 ANSI 颜色"}</p>
                    {!custom && (
                        <button type="button" className="btn btn-secondary" onClick={() => onChange(customPreferenceFrom(palette))}>
                            开始自定义
                        </button>
                    )}
                    {custom &&
                        TERMINAL_COLOR_GROUPS.map((group) => (
                            <fieldset key={group.title} className="palette-color-group">
                                <legend>{group.title}</legend>
                                {group.keys.map((key) => (
                                    <label key={key} className="palette-color-input">
                                        <input type="color" value={palette.colors[key]} onChange={(event) => setColor(key, event.target.value)} />
                                        <span>{TERMINAL_COLOR_LABELS[key]}</span>
                                        <code>{palette.colors[key]}</code>
                                    </label>
                                ))}
                            </fieldset>
                        ))}
                </div>
            </div>
        </div>
    );
}

function PalettePreview({ palette }: { palette: TerminalPalette }) {
    const c = palette.colors;
    const prompt = (
        <>
            <span style={{ color: c.green }}>ann@vaxel</span>
            <span style={{ color: c.foreground }}>:</span>
            <span style={{ color: c.blue }}>~/projects</span>
            <span style={{ color: c.foreground }}>$ </span>
        </>
    );
    return (
        <div className="palette-preview" style={{ background: c.background, color: c.foreground }}>
            <div className="palette-preview-title">Vaxel SSH — 配色预览</div>
            <pre className="palette-preview-screen">
                <div>{prompt}ls --color</div>
                <div>
                    <span style={{ color: c.brightBlue }}>src</span>  <span style={{ color: c.brightGreen }}>deploy.sh</span>  <span style={{ color: c.cyan }}>link</span>  <span style={{ color: c.magenta }}>logo.png</span>  README.md
                </div>
                <div>
                    <span style={{ color: c.yellow }}>warning</span>: 磁盘使用率达到 82%
                </div>
                <div>
                    <span style={{ color: c.red }}>error</span>: build <span style={{ color: c.brightGreen }}>fixed</span> <span style={{ color: c.brightBlack }}># 16 色 ANSI</span>
                </div>
                <div>
                    {prompt}
                    <span className="palette-preview-cursor" style={{ background: c.cursor }} />
                </div>
            </pre>
            <div className="palette-ansi-grid" title="标准 ANSI 8 色与高亮 8 色">
                {ANSI_COLOR_KEYS.map((key) => (
                    <span key={key} className="palette-ansi-swatch" style={{ background: c[key] }} title={`${TERMINAL_COLOR_LABELS[key]} ${c[key]}`} />
                ))}
            </div>
        </div>
    );
}

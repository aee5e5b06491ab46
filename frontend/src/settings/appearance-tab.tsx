// The settings' appearance tab: the quick theme menu, the default icon's face, the global
// background image with its options, and a note on the theme button.
import { Check, ImageIcon, Info } from "lucide-react";
import { APP_ICON_MOODS, type AppIconMood } from "../bridge/bridge-types";
import type { AppBackgroundOptions, AppTheme } from "../preferences/front-end-store";
import { TtyFaceImage } from "../common/tty-face";
import { faceOf } from "../common/tty-face-art";
import type { TerminalPalette, TerminalPalettePreference } from "../terminal";
import { isShowableImageDataUrl, type BackgroundControls } from "./background-image";
import { ThemeQuickMenu } from "./theme-quick-menu";

export interface AppearanceTabProps extends BackgroundControls {
    theme: AppTheme;
    appIcon: AppIconMood;
    onSelectAppIcon: (mood: AppIconMood) => void;
    palettePreference: TerminalPalettePreference;
    currentPalette: TerminalPalette;
    highlightEnabled: number;
    highlightTotal: number;
    onSelectTheme: (theme: AppTheme) => void;
    onSelectPalette: (preference: TerminalPalettePreference) => void;
    onOpenPalette: () => void;
}

export function AppearanceTab(props: AppearanceTabProps) {
    return (
        <div className="appearance-tab">
            <ThemeQuickMenu
                className="inline"
                theme={props.theme}
                palettePreference={props.palettePreference}
                currentPalette={props.currentPalette}
                onSelectTheme={props.onSelectTheme}
                onSelectPalette={props.onSelectPalette}
                onOpenFull={props.onOpenPalette}
            />
            <IconCard appIcon={props.appIcon} onSelect={props.onSelectAppIcon} />
            <BackgroundCard {...props} />
            <p className="settings-info-strip">
                <Info size={15} />
                <span>
                    右上角的主题按钮单击即可切换暗色 / 亮色；长按约 0.5 秒打开快速主题面板。
                    终端配色与输出高亮（{props.highlightEnabled} / {props.highlightTotal}{" "}
                    条规则已启用）在同一个外观入口中管理。
                </span>
            </p>
        </div>
    );
}

function IconCard(props: { appIcon: AppIconMood; onSelect: (mood: AppIconMood) => void }) {
    const current = faceOf(props.appIcon);
    return (
        <section className="settings-card icon-card" data-testid="settings-icon-card">
            <header className="settings-card-head">
                <TtyFaceImage mood={props.appIcon} size={29} />
                <div>
                    <strong>默认软件图标</strong>
                    <span>当前：{current.label} · 同步到侧栏品牌、窗口和任务栏图标</span>
                </div>
            </header>
            <p className="settings-note">
                RIZ Ivevi 的 9 个动画表情都可以作为 Vaxel SSH 的默认图标；连接中、出错、成功等状态仍按场景自动切换对应的脸。
            </p>
            <div className="icon-grid" role="radiogroup" aria-label="默认软件图标">
                {APP_ICON_MOODS.map((mood) => {
                    const face = faceOf(mood);
                    const chosen = mood === props.appIcon;
                    return (
                        <button
                            key={mood}
                            type="button"
                            role="radio"
                            aria-checked={chosen}
                            aria-label={`默认图标：${face.label}`}
                            title={`使用「${face.label}」作为默认图标`}
                            className={chosen ? "icon-choice active" : "icon-choice"}
                            onClick={() => props.onSelect(mood)}
                            data-testid="settings-icon-choice"
                            data-mood={mood}
                        >
                            <TtyFaceImage mood={mood} size={34} />
                            <span>{face.label}</span>
                            {chosen && <Check size={13} className="check" />}
                        </button>
                    );
                })}
            </div>
        </section>
    );
}

function BackgroundCard(props: AppearanceTabProps) {
    const { background, backgroundOptions: options, backgroundBusy: busy } = props;
    const update = props.onUpdateBackgroundOptions;
    const slider = (
        label: string,
        aria: string,
        key: "opacity" | "blur" | "dim",
        min: number,
        max: number,
        unit: string,
    ) => (
        <label className="background-control">
            <span className="background-control-label">
                {label}
                <output>{options[key]}{unit}</output>
            </span>
            <input
                type="range"
                min={min}
                max={max}
                step={1}
                value={options[key]}
                aria-label={aria}
                onChange={(event) => update({ [key]: Number(event.target.value) })}
                data-testid={`background-${key}`}
            />
        </label>
    );
    return (
        <section className="settings-card background-card" data-testid="settings-background-card">
            <header className="settings-card-head">
                <ImageIcon size={20} />
                <div>
                    <strong>全局背景图片</strong>
                    <span data-testid="background-status">
                        {background ? `已设置 · ${background.fileName || "本地图片"}` : "未设置 · 可选用本地图片作为整个软件的背景"}
                    </span>
                </div>
            </header>
            <p className="settings-note">
                连接中心、欢迎页、文件夹页面、终端与右侧面板都会透出背景图片；可调节不透明度、模糊和与主题匹配的遮罩，保证文字清晰可读。
            </p>
            <div className="background-row">
                <div className="background-thumb">
                    {background && isShowableImageDataUrl(background.dataUrl) ? (
                        <img src={background.dataUrl} alt="全局背景图片预览" draggable={false} />
                    ) : (
                        <ImageIcon size={26} />
                    )}
                </div>
                <div className="background-actions">
                    <div className="background-buttons">
                        <button
                            type="button"
                            className="button primary small"
                            disabled={busy}
                            onClick={props.onChooseBackground}
                            data-testid="background-choose"
                        >
                            {busy ? "正在读取图片…" : background ? "更换背景图片" : "选择背景图片"}
                        </button>
                        {background && (
                            <button
                                type="button"
                                className="button ghost small"
                                disabled={busy}
                                onClick={props.onClearBackground}
                                data-testid="background-clear"
                            >
                                移除背景
                            </button>
                        )}
                    </div>
                    <span className="settings-hint">PNG / JPG / WebP / GIF / BMP · 仅保存在本机，不修改原图</span>
                </div>
            </div>
            <div className="background-controls">
                {slider("图片不透明度", "背景图片不透明度", "opacity", 10, 100, "%")}
                {slider("背景模糊", "背景模糊程度", "blur", 0, 24, "px")}
                {slider("遮罩强度", "背景遮罩强度", "dim", 0, 85, "%")}
                <label className="background-control">
                    <span className="background-control-label">铺放方式</span>
                    <select
                        value={options.fit}
                        aria-label="背景图片铺放方式"
                        onChange={(event) => update({ fit: event.target.value as AppBackgroundOptions["fit"] })}
                        data-testid="background-fit"
                    >
                        <option value="cover">填充窗口 · 铺满裁切</option>
                        <option value="contain">完整显示 · 居中留边</option>
                    </select>
                </label>
            </div>
            <span className="settings-hint">
                背景图片会按长边 2400px 自动压缩并保存到本机；GIF 使用首帧。移除背景后立即恢复默认界面，原有终端配色与设置不受影响。
            </span>
        </section>
    );
}

// The global background image behind every view, with its veil.
import type { AppBackgroundImage, AppBackgroundOptions, AppTheme } from "../preferences/front-end-store";

export function BackgroundLayer(props: { image: AppBackgroundImage; options: AppBackgroundOptions; theme: AppTheme }) {
    const { options } = props;
    const blur = options.blur > 0 ? `blur(${options.blur}px)` : "none";
    return (
        <div className="app-background" aria-hidden="true">
            <div
                className="app-background-image"
                style={{
                    backgroundImage: `url("${props.image.dataUrl}")`,
                    backgroundSize: options.fit,
                    opacity: options.opacity / 100,
                    filter: blur,
                    transform: `scale(${1 + Math.min(0.08, options.blur / 300)})`,
                }}
            />
            <div className="app-background-veil" style={{ opacity: options.dim / 100 }} />
        </div>
    );
}

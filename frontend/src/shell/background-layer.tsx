// The global background image behind every view, with its veil. The image is shown through an
// image element, never spliced into CSS, and only when its data URL passes the strict test.
import type { AppBackgroundImage, AppBackgroundOptions } from "../preferences/front-end-store";
import { isShowableImageDataUrl } from "../settings";

export function BackgroundLayer(props: { image: AppBackgroundImage; options: AppBackgroundOptions }) {
    const { options } = props;
    const showable = isShowableImageDataUrl(props.image.dataUrl);
    return (
        <div className="app-background" aria-hidden="true" data-testid="app-background">
            {showable && (
                <img
                    className="app-background-image"
                    src={props.image.dataUrl}
                    alt=""
                    draggable={false}
                    style={{
                        objectFit: options.fit,
                        opacity: options.opacity / 100,
                        filter: options.blur > 0 ? `blur(${options.blur}px)` : "none",
                        transform: `scale(${1 + Math.min(0.08, options.blur / 300)})`,
                    }}
                />
            )}
            <div className="app-background-veil" style={{ opacity: options.dim / 100 }} />
        </div>
    );
}

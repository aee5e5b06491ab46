// The banner that says whether the panel follows the terminal's folder, and how.

interface Mode {
    className: string;
    heading: string;
    line: string;
    badge: string;
    switchTitle: string;
}

export function followMode(following: boolean, realtime: boolean): Mode {
    if (!following) {
        return {
            className: "mode-off",
            heading: "跟随已暂停",
            line: "面板目录保持不动",
            badge: "已关闭",
            switchTitle: "跟随已暂停：点击恢复（默认开启）",
        };
    }
    if (realtime) {
        return {
            className: "mode-realtime",
            heading: "实时跟随中",
            line: "提示符自动同步真实目录",
            badge: "OSC 7 · 实时",
            switchTitle: "实时跟随已开启：点击暂停",
        };
    }
    return {
        className: "mode-compat",
        heading: "兼容跟随中",
        line: "检测 cd 命令（兼容）",
        badge: "CD · 兼容",
        switchTitle: "兼容跟随已开启：点击暂停（Bash / Zsh / Fish 会升级为实时跟随）",
    };
}

export function FollowBanner(props: { following: boolean; realtime: boolean; onToggle: () => void }) {
    const mode = followMode(props.following, props.realtime);
    return (
        <div className={`file-follow-banner ${mode.className}`} role="status" aria-live="polite" data-testid="file-follow-banner">
            <div className="file-follow-text">
                <strong>{mode.heading}</strong>
                <span>{mode.line}</span>
            </div>
            <span className="file-follow-badge">{mode.badge}</span>
            <button
                type="button"
                role="switch"
                aria-checked={props.following}
                aria-label={props.following ? "暂停目录跟随" : "开启目录跟随"}
                title={mode.switchTitle}
                className={`file-follow-switch ${props.following ? "is-on" : "is-off"}`}
                onClick={props.onToggle}
                data-testid="file-follow-switch"
            >
                <span className="file-follow-knob" />
                <span className="file-follow-state">{props.following ? "开" : "关"}</span>
            </button>
        </div>
    );
}

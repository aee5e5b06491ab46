// Placeholder face image for the session status faces until the shared face set is wired in.
// FIXME: replace with the application's TtyFaceImage once it exists.

export type FaceMood = "love" | "happy" | "cat" | "wink" | "wow" | "idle" | "confused" | "sleepy" | "error";

const FACES: Record<FaceMood, { label: string; glyph: string; accent: string }> = {
    love: { label: "心动", glyph: "♥", accent: "#FF8FB0" },
    happy: { label: "开心", glyph: "<", accent: "#FF9E7A" },
    cat: { label: "猫猫", glyph: "ω", accent: "#8BE9C4" },
    wink: { label: "眨眼", glyph: "•", accent: "#FFD36E" },
    wow: { label: "惊讶", glyph: "○", accent: "#7FB8FF" },
    idle: { label: "待机", glyph: "", accent: "#FFF6E9" },
    confused: { label: "困惑", glyph: "?", accent: "#B9A8FF" },
    sleepy: { label: "犯困", glyph: "-", accent: "#A9B4E0" },
    error: { label: "报错", glyph: "×", accent: "#FF7A7A" },
};

export function TerminalFace(props: { mood: FaceMood; size?: number; className?: string; alt?: string }) {
    const { mood, size = 24, className, alt } = props;
    const face = FACES[mood];
    const classes = ["tty-face", `tty-face-${mood}`, className].filter(Boolean).join(" ");
    return (
        <svg
            className={classes}
            data-mood={mood}
            width={size}
            height={size}
            viewBox="0 0 120 120"
            role="img"
            aria-label={alt ?? `RIZ Ivevi ${face.label}`}
            onDragStart={(event) => event.preventDefault()}
        >
            <rect x="4" y="4" width="112" height="112" rx="28" fill="#221E33" stroke="#fff" strokeOpacity="0.09" />
            <path d="M30 44 L46 58 L30 72" fill="none" stroke={face.accent} strokeWidth="8" strokeLinecap="round" strokeLinejoin="round" />
            <path d="M52 80 H70" stroke={face.accent} strokeWidth="8" strokeLinecap="round" />
            {face.glyph && (
                <text x="86" y="68" fontSize="34" textAnchor="middle" fill={face.accent} fontFamily="sans-serif">
                    {face.glyph}
                </text>
            )}
        </svg>
    );
}

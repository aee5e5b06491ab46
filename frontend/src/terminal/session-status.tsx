// Status labels and the status face shared by the session tabs, tiles and tab bar.
import { TtyFaceImage, type FaceMood } from "../common/tty-face";

export type SessionStatus = "connecting" | "connected" | "disconnected" | "error";

export const SESSION_STATUS_LABELS: Record<SessionStatus, string> = {
    connecting: "连接中",
    connected: "已连接",
    disconnected: "已断开",
    error: "失败",
};

const STATUS_MOODS: Record<SessionStatus, FaceMood> = {
    connecting: "sleepy",
    connected: "happy",
    error: "error",
    disconnected: "idle",
};

export function statusLabel(status: string): string {
    return SESSION_STATUS_LABELS[status as SessionStatus] ?? status;
}

export function SessionStatusFace(props: { status: SessionStatus; size?: number; className?: string }) {
    const { status, size = 18, className } = props;
    const classes = ["status-icon", `status-icon-${status}`, "tty-status-icon", className]
        .filter(Boolean)
        .join(" ");
    return <TtyFaceImage mood={STATUS_MOODS[status] ?? "idle"} size={size} className={classes} />;
}

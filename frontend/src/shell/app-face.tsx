// The face image used by the frame views (toasts, the sidebar's brand, the settings).
import type { AppIconMood } from "../bridge/bridge-types";
import { TtyFaceImage } from "../terminal/tty-face";

export function AppFace(props: { mood: AppIconMood; size?: number; className?: string; alt?: string }) {
    return <TtyFaceImage mood={props.mood} size={props.size} className={props.className} alt={props.alt} />;
}

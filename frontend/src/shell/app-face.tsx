// The face image used by the frame views. It wraps the shared face drawing so the frame has
// one place to switch when the full face set lands.
import type { AppIconMood } from "../bridge/bridge-types";
import { TerminalFace } from "../terminal/tty-face";

export function AppFace(props: { mood: AppIconMood; size?: number; className?: string; alt?: string }) {
    return <TerminalFace mood={props.mood} size={props.size} className={props.className} alt={props.alt} />;
}

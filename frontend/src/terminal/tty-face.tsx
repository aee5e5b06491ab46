// RIZ Ivevi: the application's face images. The animated set is shown normally, the still set
// while the system asks for reduced motion, and the image follows that request while shown.
import { useSyncExternalStore } from "react";
import { faceDataUrl, faceOf, type FaceMood } from "./tty-face-art";

export type { FaceMood } from "./tty-face-art";

const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

function motionQuery(): MediaQueryList | null {
    return typeof window !== "undefined" && typeof window.matchMedia === "function"
        ? window.matchMedia(REDUCED_MOTION)
        : null;
}

function subscribe(onChange: () => void): () => void {
    const query = motionQuery();
    if (!query) return () => {};
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
}

const reducedNow = () => motionQuery()?.matches ?? false;

/** Whether the system asks for reduced motion, kept current while the caller is shown. */
export function useReducedMotion(): boolean {
    return useSyncExternalStore(subscribe, reducedNow, () => false);
}

export interface TtyFaceImageProps {
    mood: FaceMood;
    size?: number;
    className?: string;
    alt?: string;
}

export function TtyFaceImage(props: TtyFaceImageProps) {
    const { mood, size = 24, className, alt } = props;
    const reduced = useReducedMotion();
    const face = faceOf(mood);
    const classes = ["tty-face", `tty-face-${face.name}`, className].filter(Boolean).join(" ");
    return (
        <img
            className={classes}
            src={faceDataUrl(face.name, !reduced)}
            width={size}
            height={size}
            alt={alt ?? `RIZ Ivevi ${face.label}`}
            draggable={false}
            data-mood={face.name}
            data-motion={reduced ? "still" : "animated"}
        />
    );
}

/** The name the terminal views first used for the face image. */
export const TerminalFace = TtyFaceImage;

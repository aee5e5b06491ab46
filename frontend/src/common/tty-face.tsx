// RIZ Ivevi: the application's face images. The animated set is shown normally, the still set
// while the system asks for reduced motion, and the image follows that request while shown.
import { useSyncExternalStore } from "react";
import { FACES, faceDataUrl, faceOf, type FaceMood } from "./tty-face-art";

export type { FaceMood } from "./tty-face-art";

const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

function motionQuery(): MediaQueryList | null {
    return typeof window !== "undefined" && typeof window.matchMedia === "function"
        ? window.matchMedia(REDUCED_MOTION)
        : null;
}

const reducedNow = () => motionQuery()?.matches ?? false;

// One watch for every face shown. NOTE: WebKitGTK reports a change of the system setting only at
// its next style update, which an idle page (all faces still) may not have; a slow check of the
// query catches it too.
const listeners = new Set<() => void>();
let watch: { query: MediaQueryList; timer: ReturnType<typeof setInterval>; last: boolean } | null = null;

function check(): void {
    if (!watch) return;
    const now = reducedNow();
    if (now === watch.last) return;
    watch.last = now;
    for (const listener of listeners) listener();
}

function subscribe(onChange: () => void): () => void {
    listeners.add(onChange);
    const query = motionQuery();
    if (!watch && query) {
        watch = { query, timer: setInterval(check, 1000), last: query.matches };
        query.addEventListener("change", check);
    }
    return () => {
        listeners.delete(onChange);
        if (listeners.size === 0 && watch) {
            clearInterval(watch.timer);
            watch.query.removeEventListener("change", check);
            watch = null;
        }
    };
}

// NOTE: while watched, every render reads the value the watch last saw, never a fresh query: a
// render that happened to see a short-lived change the watch missed would show it for ever, as
// the watch would never see the value change back.
const current = () => (watch ? watch.last : reducedNow());

/** The reduced-motion request as an external store (what the hook below reads). */
export const reducedMotionSource = { subscribe, current };

/** Whether the system asks for reduced motion, kept current while the caller is shown. */
export function useReducedMotion(): boolean {
    return useSyncExternalStore(subscribe, current, () => false);
}

// Every moving face is loaded with the first one and kept: each image's timeline starts at its
// load, so faces of one period (which change on the same key times) then change together and
// the window repaints once for all of them.
let preloaded: HTMLImageElement[] | null = null;

function preloadFaces(): void {
    if (preloaded || typeof Image === "undefined") return;
    preloaded = FACES.map((face) => {
        const image = new Image();
        image.src = faceDataUrl(face.name, true);
        return image;
    });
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
    if (!reduced) preloadFaces();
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

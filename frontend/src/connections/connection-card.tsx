// Small pieces shared by the sidebar and the folder page.
import type { DragEvent } from "react";
import type { Connection } from "../bridge/command-client";
import { avatarOf } from "./connection-display";

export const DRAG_MIME = "text/plain";

export function ConnectionAvatar(props: { connection: Connection; live: boolean; size?: "small" | "normal" }) {
    const { letter, tone } = avatarOf(props.connection);
    return (
        <span className={`connection-avatar tone-${tone} ${props.size === "small" ? "small" : ""}`} aria-hidden="true">
            {letter}
            {props.live && <span className="avatar-live-dot" />}
        </span>
    );
}

/** Starts a connection drag: the id travels as plain text with the effect "move". */
export function startConnectionDrag(event: DragEvent, connectionId: string): void {
    try {
        event.dataTransfer.setData(DRAG_MIME, connectionId);
        event.dataTransfer.effectAllowed = "move";
    } catch {
        // Some engines refuse data during certain drags; the root still knows the id.
    }
}

export function draggedConnectionId(event: DragEvent, dragging: string | null): string | null {
    if (dragging) return dragging;
    try {
        const text = event.dataTransfer.getData(DRAG_MIME);
        return text === "" ? null : text;
    } catch {
        return null;
    }
}

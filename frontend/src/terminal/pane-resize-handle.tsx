// A vertical separator that the user drags (or steers with the keyboard) to set a pane width.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import "./terminal.css";

export interface PaneResizeHandleProps {
    label: string;
    value: number;
    min: number;
    max: number;
    onChange: (value: number) => void;
    onCommit: (value: number) => void;
    onReset?: () => void;
    className?: string;
}

const BODY_MARK = "is-resizing-pane";

export function holdPaneValue(value: number, min: number, max: number): number {
    return Math.round(Math.min(max, Math.max(min, value)));
}

export function PaneResizeHandle(props: PaneResizeHandleProps) {
    const { label, value, min, max, onChange, onCommit, onReset, className } = props;
    const [dragging, setDragging] = useState(false);
    const drag = useRef<{ pointerId: number; startX: number; startValue: number; last: number } | null>(null);

    useEffect(() => () => document.body.classList.remove(BODY_MARK), []);

    const endDrag = () => {
        const state = drag.current;
        if (!state) return;
        drag.current = null;
        setDragging(false);
        document.body.classList.remove(BODY_MARK);
        onCommit(state.last);
    };

    const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
        if (event.button !== 0) return;
        event.preventDefault();
        event.currentTarget.setPointerCapture?.(event.pointerId);
        const start = holdPaneValue(value, min, max);
        drag.current = { pointerId: event.pointerId, startX: event.clientX, startValue: start, last: start };
        setDragging(true);
        document.body.classList.add(BODY_MARK);
    };

    const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
        const state = drag.current;
        if (!state || state.pointerId !== event.pointerId) return;
        state.last = holdPaneValue(state.startValue + event.clientX - state.startX, min, max);
        onChange(state.last);
    };

    const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
        const step = event.shiftKey ? 48 : 14;
        let next: number | null = null;
        if (event.key === "ArrowLeft") next = value - step;
        else if (event.key === "ArrowRight") next = value + step;
        else if (event.key === "Home") next = min;
        else if (event.key === "End") next = max;
        if (next === null) return;
        event.preventDefault();
        const held = holdPaneValue(next, min, max);
        onChange(held);
        onCommit(held);
    };

    const classes = ["pane-resize-handle", dragging ? "is-dragging" : "", className ?? ""]
        .filter(Boolean)
        .join(" ");
    return (
        <div
            role="separator"
            aria-orientation="vertical"
            aria-label={label}
            aria-valuemin={min}
            aria-valuemax={max}
            aria-valuenow={Math.round(value)}
            tabIndex={0}
            title={`${label}：拖动调整，方向键微调，双击恢复默认`}
            className={classes}
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={endDrag}
            onPointerCancel={endDrag}
            onLostPointerCapture={endDrag}
            onKeyDown={onKeyDown}
            onDoubleClick={() => onReset?.()}
        />
    );
}

// One stack of open modals: only the top-most one handles Escape, and it stops the key there,
// so a dialog opened over another never closes both.
import { useEffect, useRef, type RefObject } from "react";
import { takeDialogFocus } from "./focus-return";

interface ModalEntry {
    id: number;
    onEscape: () => void;
    element?: () => Element | null;
}

const stack: ModalEntry[] = [];
let nextId = 1;
let installed = false;

function handleKey(event: KeyboardEvent): void {
    if (event.key !== "Escape" || stack.length === 0) return;
    const top = stack[stack.length - 1];
    // A modal outside this stack that stands above ours (later in the page) handles its own key.
    const own = top.element?.();
    if (own && typeof document !== "undefined") {
        const modals = document.querySelectorAll('[aria-modal="true"]');
        const topmost = modals[modals.length - 1];
        if (topmost && topmost !== own && !own.contains(topmost)) return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
    top.onEscape();
}

function install(): void {
    if (installed || typeof window === "undefined") return;
    window.addEventListener("keydown", handleKey, true);
    installed = true;
}

export function pushModal(onEscape: () => void, element?: () => Element | null): () => void {
    install();
    const entry: ModalEntry = { id: nextId++, onEscape, element };
    stack.push(entry);
    return () => {
        const index = stack.findIndex((item) => item.id === entry.id);
        if (index >= 0) stack.splice(index, 1);
    };
}

export function modalDepth(): number {
    return stack.length;
}

/**
 * Registers the component as an open modal while mounted; the handler may change freely. The
 * element, when given, takes the focus as the modal opens (it goes back as the last one closes).
 */
export function useModalEscape(onEscape: () => void, element?: RefObject<HTMLElement | null>): void {
    const handler = useRef(onEscape);
    handler.current = onEscape;
    useEffect(() => {
        const release = pushModal(() => handler.current(), element ? () => element.current : undefined);
        if (element?.current) takeDialogFocus(element.current);
        return release;
    }, []);
}

// Gives the keyboard focus back when the last dialog closes, to where it was before the dialog
// opened (the terminal, for a dialog opened from a tool button or menu while typing in it).
// Without this, focus fell to the page body and typed keys were lost.

const MODAL = '[aria-modal="true"]';
const HISTORY = 12;

/**
 * Where the focus goes back to: the newest place the user was typing into that can still take
 * it (a click on a tool button or menu item on the way to the dialog does not count), else the
 * newest element that can; null when none can.
 */
export function pickFocusTarget(history: readonly HTMLElement[]): HTMLElement | null {
    const usable = history.map(standIn).filter((element): element is HTMLElement => element !== null);
    return usable.filter(takesText).pop() ?? usable.pop() ?? null;
}

const FOCUSABLE = 'button, input, textarea, select, a[href], [tabindex]:not([tabindex="-1"])';
const STAND_IN_LEVELS = 3;

/**
 * The element itself when it can take the focus; for one that is still there but hidden (a
 * row's buttons shown only under the pointer), the first that can among its row's controls.
 */
function standIn(element: HTMLElement): HTMLElement | null {
    if (canTakeFocus(element)) return element;
    if (!element.isConnected || element.closest(MODAL)) return null;
    let around = element.parentElement;
    for (let level = 0; around && level < STAND_IN_LEVELS; level++, around = around.parentElement) {
        const found = [...around.querySelectorAll<HTMLElement>(FOCUSABLE)].find(canTakeFocus);
        if (found) return found;
    }
    return null;
}

function canTakeFocus(element: HTMLElement): boolean {
    return element.isConnected && !element.closest(MODAL) && isEnabledAndShown(element);
}

function isEnabledAndShown(element: HTMLElement): boolean {
    return !(element as HTMLButtonElement).disabled && isShown(element);
}

function takesText(element: HTMLElement): boolean {
    if (element instanceof HTMLTextAreaElement || element.isContentEditable) return true;
    return element instanceof HTMLInputElement && !["button", "checkbox", "radio", "submit", "reset"].includes(element.type);
}

function isShown(element: HTMLElement): boolean {
    const check = (element as { checkVisibility?: (options: object) => boolean }).checkVisibility;
    if (typeof check === "function") return check.call(element, { visibilityProperty: true });
    return element.getClientRects().length > 0;
}

let installed = false;

export function installFocusReturn(doc: Document = document): void {
    if (installed) return;
    installed = true;
    const history: HTMLElement[] = [];
    doc.addEventListener(
        "focusin",
        (event) => {
            const target = event.target;
            if (!(target instanceof HTMLElement) || target.closest(MODAL)) return;
            const at = history.indexOf(target);
            if (at >= 0) history.splice(at, 1);
            history.push(target);
            if (history.length > HISTORY) history.shift();
        },
        true,
    );
    let open = false;
    const observer = new MutationObserver(() => {
        const nowOpen = doc.querySelector(MODAL) !== null;
        if (open && !nowOpen) {
            const current = doc.activeElement;
            // Only when nothing else took the focus meanwhile.
            if (!current || current === doc.body || !current.isConnected) pickFocusTarget(history)?.focus();
        }
        open = nowOpen;
    });
    observer.observe(doc.body, { childList: true, subtree: true });
}

const FIELD = 'input:not([type]), input[type="text"], input[type="password"], input[type="search"], textarea';

/**
 * A dialog that opens takes the focus unless a field of its own already has it: its first text
 * field that can take it, else the dialog itself. The key presses then reach the dialog, not
 * the page behind it.
 */
export function takeDialogFocus(dialog: HTMLElement, doc: Document = document): void {
    if (dialog.contains(doc.activeElement)) return;
    const field = [...dialog.querySelectorAll<HTMLElement>(FIELD)].find(isEnabledAndShown);
    if (field) {
        field.focus();
        return;
    }
    if (!dialog.hasAttribute("tabindex")) dialog.tabIndex = -1;
    dialog.focus();
}

// Notifications: at most four stand at once, the oldest drop out first.

export type ToastTone = "success" | "error" | "info";

/** How a view asks for a notification. */
export type Notify = (message: string, tone?: ToastTone) => void;

export interface Toast {
    id: number;
    message: string;
    tone: ToastTone;
}

export const MAX_TOASTS = 4;

export function pushToast(list: readonly Toast[], toast: Toast): Toast[] {
    return [...list.slice(-(MAX_TOASTS - 1)), toast];
}

export function toastDuration(tone: ToastTone): number {
    return tone === "error" ? 6000 : 3600;
}

export function removeToast(list: readonly Toast[], id: number): Toast[] {
    return list.filter((toast) => toast.id !== id);
}

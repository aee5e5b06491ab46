// The notification list with its timers.
import { useCallback, useEffect, useRef, useState } from "react";
import { pushToast, removeToast, toastDuration, type Notify, type Toast } from "../common/toasts";

export function useToasts(): { toasts: Toast[]; notify: Notify; dismiss: (id: number) => void } {
    const [toasts, setToasts] = useState<Toast[]>([]);
    const counter = useRef(0);
    const timers = useRef(new Set<number>());

    const dismiss = useCallback((id: number) => {
        setToasts((list) => removeToast(list, id));
    }, []);

    const notify = useCallback<Notify>((message, tone = "info") => {
        counter.current += 1;
        const toast: Toast = { id: counter.current, message, tone };
        setToasts((list) => pushToast(list, toast));
        const timer = window.setTimeout(() => {
            timers.current.delete(timer);
            setToasts((list) => removeToast(list, toast.id));
        }, toastDuration(tone));
        timers.current.add(timer);
    }, []);

    useEffect(() => {
        const pending = timers.current;
        return () => {
            for (const timer of pending) window.clearTimeout(timer);
            pending.clear();
        };
    }, []);

    return { toasts, notify, dismiss };
}

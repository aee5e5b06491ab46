// One polling run of the status panel: a request at once, the next one 5 seconds after the
// previous one ended (never two at once), a request at once when the page becomes visible again,
// and nothing after the run is stopped: a late answer is dropped and schedules nothing.
import { errorText, type ServerStatus } from "../bridge/command-client";

export const STATUS_POLL_INTERVAL_MS = 5000;

export interface VisibilitySource {
    readonly visibilityState: string;
    addEventListener(type: "visibilitychange", listener: () => void): void;
    removeEventListener(type: "visibilitychange", listener: () => void): void;
}

export interface StatusPollingOptions {
    connectionId: string;
    request: (connectionId: string) => Promise<ServerStatus>;
    onStatus: (status: ServerStatus) => void;
    onError: (message: string) => void;
    /** After each request of the run has ended (the first one ends the loading view). */
    onSettled: () => void;
    visibility?: VisibilitySource;
    intervalMs?: number;
}

/** Starts the run; the returned function stops it. */
export function startStatusPolling(options: StatusPollingOptions): () => void {
    const interval = options.intervalMs ?? STATUS_POLL_INTERVAL_MS;
    let cancelled = false;
    let inFlight = false;
    let timer: ReturnType<typeof setTimeout> | null = null;

    const clearTimer = () => {
        if (timer !== null) clearTimeout(timer);
        timer = null;
    };
    const poll = () => {
        if (cancelled || inFlight) return;
        inFlight = true;
        let call: Promise<ServerStatus>;
        try {
            call = options.request(options.connectionId);
        } catch (error) {
            call = Promise.reject(error);
        }
        call.then(
            (status) => {
                if (!cancelled) options.onStatus(status);
            },
            (error: unknown) => {
                if (!cancelled) options.onError(errorText(error));
            },
        ).finally(() => {
            inFlight = false;
            if (cancelled) return;
            options.onSettled();
            clearTimer();
            timer = setTimeout(poll, interval);
        });
    };
    const onVisibility = () => {
        if (options.visibility?.visibilityState !== "visible") return;
        clearTimer();
        poll();
    };

    poll();
    options.visibility?.addEventListener("visibilitychange", onVisibility);
    return () => {
        cancelled = true;
        clearTimer();
        options.visibility?.removeEventListener("visibilitychange", onVisibility);
    };
}

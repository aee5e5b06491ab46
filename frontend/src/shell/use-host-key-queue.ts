// Host-key requests waiting for the user: one per session, only for sessions that exist.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from "react";
import { errorText, managedSubscription, sshHostKeyResponse, type SshHostKeyEvent } from "../bridge/command-client";
import { dropHostKeys, enqueueHostKey } from "./root-rules";
import type { Notify } from "../common/toasts";
import { isSession, type WorkspaceTab } from "./workspace-tabs";

export interface HostKeyQueue {
    queue: SshHostKeyEvent[];
    dropFor: (sessionIds: readonly string[]) => void;
    respond: (accept: boolean) => Promise<void>;
}

export function useHostKeyQueue(tabsRef: MutableRefObject<WorkspaceTab[]>, notify: Notify): HostKeyQueue {
    const [queue, setQueueState] = useState<SshHostKeyEvent[]>([]);
    const queueRef = useRef<SshHostKeyEvent[]>([]);
    const setQueue = useCallback((next: SshHostKeyEvent[]) => {
        queueRef.current = next;
        setQueueState(next);
    }, []);

    useEffect(() => {
        const subscription = managedSubscription("ssh-host-key", (request) => {
            const known = tabsRef.current.some((tab) => isSession(tab) && tab.id === request.sessionId);
            const next = enqueueHostKey(queueRef.current, request, known);
            if (next) setQueue(next);
        });
        subscription.ready.catch((error) => notify(`无法监听主机指纹请求：${errorText(error)}`, "error"));
        return subscription.release;
    }, [notify, setQueue, tabsRef]);

    const dropFor = useCallback((sessionIds: readonly string[]) => {
        if (sessionIds.length === 0) return;
        const kept = dropHostKeys(queueRef.current, sessionIds);
        if (kept.length !== queueRef.current.length) setQueue(kept);
    }, [setQueue]);

    const respond = useCallback(async (accept: boolean) => {
        const request = queueRef.current[0];
        if (!request) return;
        setQueue(dropHostKeys(queueRef.current, [request.sessionId]));
        try {
            await sshHostKeyResponse(request.sessionId, accept);
        } catch (error) {
            notify(`主机指纹确认失败：${errorText(error)}`, "error");
        }
    }, [notify, setQueue]);

    return { queue, dropFor, respond };
}

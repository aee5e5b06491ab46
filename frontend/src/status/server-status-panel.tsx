// The status panel beside a terminal workspace: polls server_status while its session is
// connected and shows the last figures; AppRoot decides when it is shown and what it watches.
import { useEffect, useState } from "react";
import { serverStatus, type ServerStatus } from "../bridge/command-client";
import { ServerStatusView } from "./server-status-view";
import { startStatusPolling } from "./status-poller";
import "./server-status.css";

export interface ServerStatusPanelProps {
    connectionId: string | null;
    connectionName: string | null;
    connectionHost: string | null;
    connected: boolean;
    onClose: () => void;
}

export function ServerStatusPanel(props: ServerStatusPanelProps) {
    const { connectionId, connected } = props;
    const [status, setStatus] = useState<ServerStatus | null>(null);
    const [loading, setLoading] = useState(false);
    const [error, setError] = useState<string | null>(null);
    const [refreshCounter, setRefreshCounter] = useState(0);

    useEffect(() => {
        setStatus(null);
        setError(null);
        if (!connected || !connectionId) {
            setLoading(false);
            return;
        }
        setLoading(true);
        return startStatusPolling({
            connectionId,
            request: serverStatus,
            onStatus: (next) => {
                setStatus(next);
                setError(null);
            },
            onError: setError,
            onSettled: () => setLoading(false),
            visibility: document,
        });
    }, [connectionId, connected, refreshCounter]);

    return (
        <ServerStatusView
            {...props}
            status={status}
            loading={loading}
            error={error}
            onRefresh={() => setRefreshCounter((n) => n + 1)}
        />
    );
}

// What the status panel shows for a given state: the header and exactly one body. Server texts
// (host name, kernel, mount points, process names and command lines) are rendered as text only.
import {
    Activity,
    Clock3,
    Cpu,
    HardDrive,
    LoaderCircle,
    MemoryStick,
    RefreshCw,
    Server,
    TriangleAlert,
    X,
} from "lucide-react";
import type { DiskUsage, ProcessEntry, ServerStatus } from "../bridge/command-client";
import {
    firstCharacters,
    formatCollectedAt,
    formatLoadAverage,
    formatProcessPercent,
    formatStatusBytes,
    formatUptime,
    formatUsagePercent,
    meterValue,
    meterWidth,
    processTooltip,
    usageLevelClass,
} from "./status-format";

export interface ServerStatusViewProps {
    connectionId: string | null;
    connectionName: string | null;
    connectionHost: string | null;
    connected: boolean;
    status: ServerStatus | null;
    loading: boolean;
    error: string | null;
    onRefresh: () => void;
    onClose: () => void;
}

const withLevel = (base: string, p: number | null) => {
    const level = usageLevelClass(p);
    return level ? `${base} ${level}` : base;
};

function Meter(props: { label?: string; percent: number | null; thin?: boolean }) {
    return (
        <div
            className={props.thin ? "status-meter status-meter-thin" : "status-meter"}
            {...(props.label
                ? {
                      role: "meter",
                      "aria-label": props.label,
                      "aria-valuemin": 0,
                      "aria-valuemax": 100,
                      "aria-valuenow": meterValue(props.percent),
                  }
                : {})}
        >
            <span style={{ width: `${meterWidth(props.percent)}%` }} />
        </div>
    );
}

function EmptyView(props: {
    icon: React.ReactNode;
    title: string;
    text: string;
    className?: string;
    children?: React.ReactNode;
}) {
    return (
        <div
            className={props.className ? `server-status-empty ${props.className}` : "server-status-empty"}
            data-testid="server-status-empty"
        >
            {props.icon}
            <strong>{props.title}</strong>
            <p>{props.text}</p>
            {props.children}
        </div>
    );
}

function DiskRow({ disk }: { disk: DiskUsage }) {
    return (
        <li
            className={withLevel("status-disk-row", disk.usagePercent)}
            title={`${disk.filesystem} → ${disk.mountPoint}`}
            data-testid="status-disk-row"
        >
            <div className="status-disk-head">
                <span className="status-disk-mount">{disk.mountPoint}</span>
                <span className="status-disk-percent">{formatUsagePercent(disk.usagePercent)}</span>
            </div>
            <Meter percent={disk.usagePercent} thin />
            <div className="status-disk-facts">
                <span>{disk.filesystem}</span>
                <span>
                    已用 {formatStatusBytes(disk.usedBytes)} / {formatStatusBytes(disk.totalBytes)}
                </span>
            </div>
        </li>
    );
}

function ProcessRow({ process }: { process: ProcessEntry }) {
    return (
        <tr title={processTooltip(process)} data-testid="status-process-row">
            <td>{process.pid}</td>
            <td>
                <span className="status-process-name">{process.name}</span>
                <span className="status-process-user">{process.user}</span>
            </td>
            <td>{formatProcessPercent(process.cpuPercent)}</td>
            <td>{formatProcessPercent(process.memoryPercent)}</td>
        </tr>
    );
}

export function StatusFigures({ status, error }: { status: ServerStatus; error: string | null }) {
    const memory = status.memory;
    return (
        <div className="server-status-figures" data-testid="server-status-figures">
            {error && (
                <div className="server-status-warning" data-testid="server-status-refresh-error">
                    <TriangleAlert size={14} />
                    <p>刷新失败，显示的是上次数据：{error}</p>
                </div>
            )}
            <div className="status-host-line">
                <Server size={18} />
                <div className="status-host-text">
                    <strong data-testid="status-hostname">{status.hostname}</strong>
                    <span>{status.kernel || "系统信息不可用"}</span>
                </div>
                <span className="status-live-pill">在线</span>
            </div>
            <div className="status-host-meta">
                <span>
                    <Clock3 size={13} />
                    已运行 {formatUptime(status.uptimeSeconds)}
                </span>
                <span data-testid="status-load">Load {formatLoadAverage(status.loadAverage)}</span>
            </div>
            <section className={withLevel("status-card status-cpu", status.cpuUsagePercent)}>
                <div className="status-card-label">
                    <Cpu size={15} />
                    <span>CPU</span>
                </div>
                <div className="status-card-value" data-testid="status-cpu-value">
                    {formatUsagePercent(status.cpuUsagePercent)}
                </div>
                <Meter label="CPU 使用率" percent={status.cpuUsagePercent} />
                <div className="status-card-facts">
                    <span>{status.cpuCores > 0 ? status.cpuCores : "—"} 核</span>
                    <span>{status.cpuModel ? firstCharacters(status.cpuModel, 34) : "处理器型号不可用"}</span>
                </div>
            </section>
            <section className={withLevel("status-card status-memory", memory.usagePercent)}>
                <div className="status-card-label">
                    <MemoryStick size={15} />
                    <span>内存</span>
                </div>
                <div className="status-card-value" data-testid="status-memory-value">
                    {formatUsagePercent(memory.usagePercent)}
                </div>
                <Meter label="内存使用率" percent={memory.usagePercent} />
                <div className="status-card-facts">
                    <span>已用 {formatStatusBytes(memory.usedBytes)}</span>
                    <span>共 {formatStatusBytes(memory.totalBytes)}</span>
                    <span>可用 {formatStatusBytes(memory.availableBytes)}</span>
                </div>
                <div className="status-swap">
                    <span>Swap</span>
                    {memory.swapTotalBytes > 0 ? (
                        <>
                            <Meter percent={memory.swapUsagePercent} thin />
                            <span>
                                {formatStatusBytes(memory.swapUsedBytes)} / {formatStatusBytes(memory.swapTotalBytes)}
                            </span>
                        </>
                    ) : (
                        <span>未启用</span>
                    )}
                </div>
            </section>
            <section className="status-card status-disks">
                <div className="status-card-label">
                    <HardDrive size={15} />
                    <span>磁盘分区</span>
                    <span className="status-card-note">{status.disks.length} 个挂载点</span>
                </div>
                {status.disks.length === 0 ? (
                    <p className="status-card-empty">没有读取到真实磁盘分区。</p>
                ) : (
                    <ul className="status-disk-list">
                        {status.disks.map((disk) => (
                            <DiskRow key={`${disk.filesystem}\u0000${disk.mountPoint}`} disk={disk} />
                        ))}
                    </ul>
                )}
            </section>
            <section className="status-card status-processes">
                <div className="status-card-label">
                    <Activity size={15} />
                    <span>进程</span>
                    <span className="status-card-note">按 CPU 占用排序</span>
                </div>
                {status.processes.length === 0 ? (
                    <p className="status-card-empty">没有读取到进程列表。</p>
                ) : (
                    <table className="status-process-table" role="table" aria-label="占用 CPU 最高的进程">
                        <thead>
                            <tr>
                                <th>PID</th>
                                <th>进程 / 用户</th>
                                <th>CPU</th>
                                <th>内存</th>
                            </tr>
                        </thead>
                        <tbody>
                            {status.processes.map((process) => (
                                <ProcessRow key={process.pid} process={process} />
                            ))}
                        </tbody>
                    </table>
                )}
            </section>
            {status.warnings.length > 0 && (
                <div className="server-status-warning" data-testid="server-status-warnings">
                    <TriangleAlert size={14} />
                    <div>
                        {status.warnings.map((warning, i) => (
                            <p key={i}>{warning}</p>
                        ))}
                    </div>
                </div>
            )}
            <div className="status-updated" data-testid="status-updated">
                更新于 {formatCollectedAt(status.collectedAt)} · 每 5 秒自动刷新
            </div>
        </div>
    );
}

function StatusBody(props: ServerStatusViewProps) {
    if (!props.connected || !props.connectionId)
        return (
            <EmptyView
                icon={<Server size={26} />}
                title="连接服务器后查看实时状态"
                text="保持 SSH 会话连接，这里会显示 CPU、内存、磁盘分区与占用最高的进程。"
            />
        );
    if (props.status) return <StatusFigures status={props.status} error={props.error} />;
    if (props.loading)
        return (
            <EmptyView
                icon={<LoaderCircle size={26} className="spin" />}
                title="正在读取服务器状态…"
                text="通过已保存的连接凭据执行只读采集命令。"
            />
        );
    if (props.error)
        return (
            <EmptyView
                icon={<TriangleAlert size={26} />}
                title="暂时无法读取服务器状态"
                text={props.error}
                className="server-status-error"
            >
                <button type="button" className="button ghost small" onClick={props.onRefresh} data-testid="server-status-retry">
                    <RefreshCw size={14} />
                    重试
                </button>
            </EmptyView>
        );
    return null;
}

export function ServerStatusView(props: ServerStatusViewProps) {
    const subtitle =
        props.connected && props.connectionName
            ? props.connectionHost
                ? `${props.connectionName} · ${props.connectionHost}`
                : props.connectionName
            : "等待 SSH 会话连接";
    return (
        <aside className="server-status-panel" aria-label="服务器状态" data-testid="server-status-panel">
            <header className="server-status-head">
                <Activity size={17} />
                <div className="server-status-title">
                    <strong>服务器状态</strong>
                    <span data-testid="server-status-subtitle">{subtitle}</span>
                </div>
                <button
                    type="button"
                    className="server-status-icon-button"
                    title="立即刷新服务器状态"
                    aria-label="立即刷新服务器状态"
                    disabled={!props.connected || props.loading}
                    onClick={props.onRefresh}
                    data-testid="server-status-refresh"
                >
                    <RefreshCw size={15} className={props.loading ? "spin" : undefined} />
                </button>
                <button
                    type="button"
                    className="server-status-icon-button close"
                    title="关闭服务器状态"
                    aria-label="关闭服务器状态"
                    onClick={props.onClose}
                    data-testid="server-status-close"
                >
                    <X size={15} />
                </button>
            </header>
            <div className="server-status-body">
                <StatusBody {...props} />
            </div>
        </aside>
    );
}

// The page of the home tab.
import { Cpu, Fingerprint, Plus, ShieldCheck, Terminal, X } from "lucide-react";
import type { Connection } from "../bridge/command-client";
import { recentConnections, toneOf } from "../connections";

export interface HomePageProps {
    connections: Connection[];
    loading: boolean;
    onNew: () => void;
    onConnect: (connection: Connection) => void;
    onClose: () => void;
    /** Brings the sidebar's quick-connect field into view (the sidebar may be folded) and focuses it. */
    onFocusQuickConnect?: () => void;
}

function focusQuickConnect() {
    document.getElementById("quick-connect-input")?.focus();
}

export function HomePage(props: HomePageProps) {
    const showRecent = !props.loading && props.connections.length > 0;
    return (
        <section className="home-page" data-testid="home-page">
            <button type="button" className="icon-button home-close" title="关闭首页" aria-label="关闭首页"
                onClick={props.onClose}>
                <X size={16} />
            </button>
            <div className="home-hero">
                <div className="home-hero-text">
                    <span className="eyebrow">SSH WORKSPACE</span>
                    <h1>
                        连接到你的
                        <br />
                        每一台服务器。
                    </h1>
                    <p className="home-lead">
                        保存常用 SSH 连接，在流畅、安全的远程终端里完成工作。
                        <br />
                        Vaxel SSH 把连接管理与终端体验放进同一个简洁的工作台。
                    </p>
                    <div className="home-actions">
                        <button type="button" className="button primary" onClick={props.onNew} data-testid="home-new">
                            <Plus size={15} />
                            新建连接
                        </button>
                        <button type="button" className="button ghost" onClick={props.onFocusQuickConnect ?? focusQuickConnect}
                            data-testid="home-quick-connect">
                            <Terminal size={15} />
                            输入 ssh 快速连接
                        </button>
                    </div>
                    <ul className="home-features">
                        <li>
                            <Fingerprint size={16} />
                            <strong>主机指纹校验</strong>
                            <span>首次连接时确认服务器身份</span>
                        </li>
                        <li>
                            <ShieldCheck size={16} />
                            <strong>安全凭据存储</strong>
                            <span>密码交由系统凭据管理器保管</span>
                        </li>
                        <li>
                            <Cpu size={16} />
                            <strong>原生 SSH 引擎</strong>
                            <span>支持密码与私钥认证</span>
                        </li>
                    </ul>
                </div>
                <div className="home-visual" aria-hidden="true">
                    <div className="home-terminal">
                        <div className="home-terminal-bar">
                            <span />
                            <span />
                            <span />
                        </div>
                        <pre className="home-terminal-body">
                            {"$ ssh root@192.168.1.10\nWelcome to Ubuntu 24.04 LTS\n\nroot@server:~# uptime\n 10:24:01 up 32 days,  2 users\nroot@server:~# _"}
                        </pre>
                        <div className="home-terminal-status">
                            <span>加密会话</span>
                            <span>UTF-8</span>
                            <span>xterm-256color</span>
                        </div>
                    </div>
                    <div className="home-chip chip-a">
                        <strong>传输全程加密</strong>
                        <span>SSH2 protocol</span>
                    </div>
                    <div className="home-chip chip-b">
                        <strong>凭据已保护</strong>
                        <span>系统级安全存储</span>
                    </div>
                </div>
            </div>
            {showRecent && (
                <div className="home-recent" data-testid="home-recent">
                    <div className="home-recent-heading">
                        <div>
                            <h2>最近连接</h2>
                            <span>点击即可恢复一个新的终端会话</span>
                        </div>
                        <span className="home-recent-count">{props.connections.length} 个连接</span>
                    </div>
                    <div className="home-recent-list">
                        {recentConnections(props.connections).map((connection) => (
                            <button
                                key={connection.id}
                                type="button"
                                className="home-recent-card"
                                title={`连接到 ${connection.username}@${connection.host}`}
                                onClick={() => props.onConnect(connection)}
                                data-testid="home-recent-card"
                            >
                                <span className={`home-recent-tile tone-${toneOf(connection.name || connection.host)}`}>
                                    <Terminal size={16} />
                                </span>
                                <span className="home-recent-text">
                                    <strong>{connection.name || connection.host}</strong>
                                    <span>
                                        {connection.username}@{connection.host}
                                        {connection.port !== 22 ? `:${connection.port}` : ""}
                                    </span>
                                </span>
                            </button>
                        ))}
                    </div>
                </div>
            )}
            <div className="home-hint">
                <kbd>Enter</kbd>
                <span>在左侧输入 ssh 命令后可直接发起连接</span>
            </div>
        </section>
    );
}

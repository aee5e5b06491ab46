// The settings dialog: left navigation, three tabs, the content header with its close button.
// The backup and AI tabs are filled by their own views, handed in by AppRoot.
import { useRef, useState, type ReactNode } from "react";
import { Bot, DatabaseBackup, Palette, Settings, X } from "lucide-react";
import { useModalEscape } from "../dialogs/modal-stack";
import { AppearanceTab, type AppearanceTabProps } from "./appearance-tab";
import "../styles/settings.css";

export type SettingsTab = "appearance" | "backup" | "ai";

interface TabInfo {
    id: SettingsTab;
    title: string;
    subline: string;
    heading: string;
    subheading: string;
    icon: ReactNode;
}

export const SETTINGS_TABS: readonly TabInfo[] = [
    {
        id: "appearance",
        title: "外观与终端",
        subline: "明暗主题 · 终端配色 · 高亮",
        heading: "外观与终端",
        subheading: "切换应用明暗主题、终端配色与输出高亮",
        icon: <Palette size={17} />,
    },
    {
        id: "backup",
        title: "备份与恢复",
        subline: "自动备份 · 导入导出",
        heading: "备份与恢复",
        subheading: "按天加密滚动备份到本机；增删 SSH 连接时也会自动刷新今天的备份",
        icon: <DatabaseBackup size={17} />,
    },
    {
        id: "ai",
        title: "AI 助手",
        subline: "模型接入 · 终端操作",
        heading: "AI 助手",
        subheading: "接入兼容 OpenAI 接口的大模型，在终端侧边栏对话与执行命令",
        icon: <Bot size={17} />,
    },
];

export interface SettingsModalProps extends AppearanceTabProps {
    initialTab?: SettingsTab;
    /** The backup tab's content (the backup settings view). */
    backupTab?: ReactNode;
    /** The AI tab's content (the AI settings form). */
    aiTab?: ReactNode;
    /** Closes the settings and opens the backup dialog; used by the backup tab's content. */
    onOpenBackup?: () => void;
    onClose: () => void;
}

export function SettingsModal(props: SettingsModalProps) {
    const { onClose } = props;
    const [tab, setTab] = useState<SettingsTab>(props.initialTab ?? "appearance");
    const card = useRef<HTMLDivElement>(null);
    useModalEscape(onClose, card);
    const current = SETTINGS_TABS.find((item) => item.id === tab) ?? SETTINGS_TABS[0];

    let content: ReactNode;
    if (tab === "appearance") content = <AppearanceTab {...props} />;
    else content = (tab === "backup" ? props.backupTab : props.aiTab) ?? <TabPlaceholder />;

    return (
        <div
            className="modal-backdrop settings-backdrop"
            onMouseDown={(event) => {
                if (event.target === event.currentTarget) onClose();
            }}
        >
            <div
                ref={card}
                className="settings-modal"
                role="dialog"
                aria-modal="true"
                aria-labelledby="settings-heading"
                data-testid="settings-modal"
                data-tab={tab}
            >
                <nav className="settings-nav" aria-label="设置导航">
                    <div className="settings-brand">
                        <span className="settings-brand-icon"><Settings size={18} /></span>
                        <div>
                            <strong>设置</strong>
                            <span>Vaxel SSH 工作台</span>
                        </div>
                    </div>
                    <span className="settings-nav-label">偏好设置</span>
                    {SETTINGS_TABS.map((item) => (
                        <button
                            key={item.id}
                            type="button"
                            className={item.id === tab ? "settings-nav-item active" : "settings-nav-item"}
                            aria-current={item.id === tab ? "page" : undefined}
                            onClick={() => setTab(item.id)}
                            data-testid={`settings-nav-${item.id}`}
                        >
                            {item.icon}
                            <span>
                                <strong>{item.title}</strong>
                                <small>{item.subline}</small>
                            </span>
                        </button>
                    ))}
                    <span className="settings-nav-foot">本地配置 · 安全存储</span>
                </nav>
                <section className="settings-content">
                    <header className="settings-content-header">
                        <div>
                            <h2 id="settings-heading">{current.heading}</h2>
                            <p>{current.subheading}</p>
                        </div>
                        <button
                            type="button"
                            className="icon-button"
                            aria-label="关闭设置"
                            title="关闭设置"
                            onClick={onClose}
                            data-testid="settings-close"
                        >
                            <X size={16} />
                        </button>
                    </header>
                    <div className="settings-body" data-testid={`settings-tab-${tab}`}>
                        {content}
                    </div>
                </section>
            </div>
        </div>
    );
}

function TabPlaceholder() {
    return (
        <div className="settings-placeholder" data-testid="settings-placeholder">
            这一项设置暂不可用
        </div>
    );
}

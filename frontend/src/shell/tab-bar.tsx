// The bar above the workspace: tabs, new connection and home, synchronised input, the side
// panel toggles, the theme button and settings.
import { useEffect, useMemo, useRef, useState, type PointerEvent } from "react";
import {
    Activity,
    Bot,
    Folder as FolderIcon,
    FolderOpen,
    House,
    LayoutGrid,
    LoaderCircle,
    Moon,
    Plus,
    Radio,
    Settings,
    Sun,
    X,
} from "lucide-react";
import type { Folder } from "../bridge/command-client";
import { resolveFolderColor } from "../connections";
import type { AppTheme } from "../preferences/front-end-store";
import { SessionStatusFace, type TerminalPalette, type TerminalPalettePreference } from "../terminal";
import { ThemeButtonGesture } from "./theme-button-gesture";
import { ThemeQuickMenu } from "../settings";
import {
    groupStatus,
    isSession,
    type GroupTab,
    type TerminalSessionTab,
    type WorkspaceTab,
} from "./workspace-tabs";

export interface TabBarProps {
    tabs: WorkspaceTab[];
    folders: Folder[];
    activeId: string | null;
    onSelect: (id: string) => void;
    onClose: (id: string) => void;
    onNew: () => void;
    onOpenHome: () => void;
    connectedCount: number;
    broadcastEnabled: boolean;
    onToggleBroadcast: () => void;
    theme: AppTheme;
    terminalPalette: TerminalPalette;
    palettePreference: TerminalPalettePreference;
    onSelectTheme: (theme: AppTheme) => void;
    onSelectPalettePreference: (preference: TerminalPalettePreference) => void;
    onOpenPalette: () => void;
    onOpenSettings: () => void;
    filePanelOpen: boolean;
    terminalWorkspaceActive: boolean;
    onToggleFilePanel: () => void;
    aiPanelOpen: boolean;
    onToggleAiPanel: () => void;
    serverStatusOpen: boolean;
    onToggleServerStatus: () => void;
}

export function TabBar(props: TabBarProps) {
    const shown = props.tabs.filter((tab) => !isSession(tab));
    const sessions = props.tabs.filter(isSession);
    const hasHome = props.tabs.some((tab) => tab.kind === "home");
    const active = props.terminalWorkspaceActive;
    const canBroadcast = props.connectedCount >= 2;

    const broadcastTitle = !canBroadcast && !props.broadcastEnabled
        ? "至少连接 2 个 SSH 会话后可同步输入"
        : props.broadcastEnabled
            ? `关闭同步输入（当前 ${props.connectedCount} 个已连接会话）`
            : `开启同步输入：把当前终端的输入发送到全部 ${props.connectedCount} 个已连接会话`;

    const strip = useTabStrip(props.activeId, shown.length);

    return (
        <div className="tab-bar" data-testid="tab-bar">
            <div className="tab-list" role="tablist" ref={strip}>
                {shown.map((tab) => (
                    <TabItem
                        key={tab.id}
                        tab={tab}
                        active={tab.id === props.activeId}
                        folders={props.folders}
                        sessions={tab.kind === "group" ? sessions.filter((s) => s.groupId === tab.id) : []}
                        onSelect={props.onSelect}
                        onClose={props.onClose}
                    />
                ))}
            </div>
            <div className="tab-bar-actions">
                <button type="button" className="icon-button" title="新建连接" aria-label="新建连接" onClick={props.onNew}
                    data-testid="tab-bar-new">
                    <Plus size={16} />
                </button>
                {!hasHome && (
                    <button type="button" className="icon-button" title="打开首页" aria-label="打开首页"
                        onClick={props.onOpenHome} data-testid="tab-bar-home">
                        <House size={16} />
                    </button>
                )}
                <button
                    type="button"
                    role="switch"
                    aria-checked={props.broadcastEnabled}
                    className={props.broadcastEnabled ? "toolbar-button broadcast on" : "toolbar-button broadcast"}
                    disabled={!canBroadcast && !props.broadcastEnabled}
                    title={broadcastTitle}
                    onClick={props.onToggleBroadcast}
                    data-testid="tab-bar-broadcast"
                >
                    <Radio size={15} />
                    <span>同步输入</span>
                    {props.broadcastEnabled && <span className="count-badge">{props.connectedCount}</span>}
                </button>
                <PanelButton
                    testId="tab-bar-status"
                    icon={<Activity size={15} />}
                    text="状态"
                    open={props.serverStatusOpen}
                    usable={active}
                    titles={["关闭服务器状态面板", "打开服务器状态（CPU、内存、磁盘分区与进程）", "打开 SSH 终端后可查看服务器状态"]}
                    labels={["关闭服务器状态", "打开服务器状态"]}
                    onClick={props.onToggleServerStatus}
                />
                <PanelButton
                    testId="tab-bar-ai"
                    icon={<Bot size={15} />}
                    text="AI"
                    open={props.aiPanelOpen}
                    usable={active}
                    titles={["关闭 AI 助手", "打开 AI 助手（读取当前终端输出、对话并确认执行命令）", "打开 SSH 终端后可使用 AI 助手"]}
                    labels={["关闭 AI 助手", "打开 AI 助手"]}
                    onClick={props.onToggleAiPanel}
                />
                <PanelButton
                    testId="tab-bar-files"
                    icon={<FolderOpen size={15} />}
                    text="文件"
                    open={props.filePanelOpen}
                    usable={active}
                    titles={["收起远程文件面板", "显示远程文件面板（可在其中上传、下载和拖拽文件）", "连接 SSH 后可显示远程文件面板"]}
                    labels={["收起远程文件面板", "显示远程文件面板"]}
                    onClick={props.onToggleFilePanel}
                />
                <ThemeButton {...props} />
                <button
                    type="button"
                    className="toolbar-button"
                    title="设置：终端外观、自动备份与 AI 助手"
                    aria-label="打开设置"
                    onClick={props.onOpenSettings}
                    data-testid="tab-bar-settings"
                >
                    <Settings size={15} />
                    <span>设置</span>
                </button>
            </div>
        </div>
    );
}

/**
 * Keeps the active tab fully inside the strip (on selection, new tabs and a narrower window)
 * and lets the vertical wheel scroll the strip sideways.
 */
function useTabStrip(activeId: string | null, count: number) {
    const strip = useRef<HTMLDivElement>(null);

    useEffect(() => {
        const list = strip.current;
        if (!list) return;
        const reveal = () => revealActiveTab(list);
        reveal();
        if (typeof ResizeObserver === "undefined") return;
        const observer = new ResizeObserver(reveal);
        observer.observe(list);
        return () => observer.disconnect();
    }, [activeId, count]);

    useEffect(() => {
        const list = strip.current;
        if (!list) return;
        const onWheel = (event: WheelEvent) => {
            const room = list.scrollWidth - list.clientWidth;
            if (room <= 0 || event.deltaY === 0 || Math.abs(event.deltaX) > Math.abs(event.deltaY)) return;
            const lines = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? 32 : 1;
            const before = list.scrollLeft;
            list.scrollLeft = Math.max(0, Math.min(room, before + event.deltaY * lines));
            if (list.scrollLeft !== before) event.preventDefault();
        };
        list.addEventListener("wheel", onWheel, { passive: false });
        return () => list.removeEventListener("wheel", onWheel);
    }, []);

    return strip;
}

function revealActiveTab(list: HTMLElement): void {
    const tab = list.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]');
    if (!tab) return;
    const box = list.getBoundingClientRect();
    const rect = tab.getBoundingClientRect();
    if (rect.left < box.left) list.scrollLeft -= box.left - rect.left;
    else if (rect.right > box.right) list.scrollLeft += Math.min(rect.right - box.right, rect.left - box.left);
}

function PanelButton(props: {
    testId: string;
    icon: React.ReactNode;
    text: string;
    open: boolean;
    usable: boolean;
    titles: [string, string, string];
    labels: [string, string];
    onClick: () => void;
}) {
    const pressed = props.open && props.usable;
    return (
        <button
            type="button"
            className={pressed ? "toolbar-button active" : "toolbar-button"}
            aria-pressed={pressed}
            disabled={!props.usable}
            title={!props.usable ? props.titles[2] : props.open ? props.titles[0] : props.titles[1]}
            aria-label={props.open ? props.labels[0] : props.labels[1]}
            onClick={props.onClick}
            data-testid={props.testId}
        >
            {props.icon}
            <span>{props.text}</span>
        </button>
    );
}

function TabItem(props: {
    tab: Exclude<WorkspaceTab, TerminalSessionTab>;
    active: boolean;
    folders: Folder[];
    sessions: TerminalSessionTab[];
    onSelect: (id: string) => void;
    onClose: (id: string) => void;
}) {
    const { tab } = props;
    let icon: React.ReactNode;
    let label: React.ReactNode;
    let title: string;
    let closeLabel: string;
    let closeTitle: string;
    let style: React.CSSProperties | undefined;
    let extraClass = "";

    if (tab.kind === "home") {
        icon = <House size={14} />;
        label = "首页";
        title = "首页 · 连接到你的每一台服务器";
        closeLabel = closeTitle = "关闭首页";
    } else if (tab.kind === "folder") {
        const folder = props.folders.find((item) => item.id === tab.folderId);
        icon = <FolderIcon size={14} className="folder-icon filled" />;
        label = folder ? folder.name : "文件夹";
        title = `文件夹「${folder ? folder.name : "已删除"}」`;
        closeLabel = `关闭文件夹 ${folder ? folder.name : "文件夹"}`;
        closeTitle = "关闭文件夹页面";
        style = { ["--folder-color" as string]: resolveFolderColor(folder?.color).color };
    } else {
        const group = tab as GroupTab;
        const status = groupStatus(props.sessions);
        const connected = props.sessions.filter((s) => s.status === "connected").length;
        extraClass = `group-tab status-${status}`;
        closeLabel = `关闭${group.title}`;
        closeTitle = "关闭该窗口的全部终端";
        if (group.mode === "connection") {
            icon = <SessionStatusFace status={status} size={16} />;
            label = (
                <>
                    {group.title}
                    {props.sessions.length > 1 && <span className="count-badge">{props.sessions.length}</span>}
                </>
            );
            title = `${group.title} · ${props.sessions.length} 个同机会话 · ${connected} 个已连接`;
        } else {
            icon = <LayoutGrid size={14} />;
            label = (
                <>
                    {`${group.title} · ${props.sessions.length}`}
                    {status === "connecting" && <LoaderCircle size={13} className="spin" />}
                </>
            );
            title = `${group.title} · ${props.sessions.length} 个终端 · ${connected} 个已连接`;
        }
    }

    return (
        <div
            role="tab"
            aria-selected={props.active}
            className={["tab", `tab-${tab.kind}`, props.active ? "active" : "", extraClass].filter(Boolean).join(" ")}
            style={style}
            data-testid="tab"
            data-tab-id={tab.id}
            data-group-tab-id={tab.kind === "group" ? tab.id : undefined}
        >
            <button type="button" className="tab-select" title={title} onClick={() => props.onSelect(tab.id)}>
                {icon}
                <span className="tab-label">{label}</span>
            </button>
            <button
                type="button"
                className="tab-close"
                aria-label={closeLabel}
                title={closeTitle}
                onClick={() => props.onClose(tab.id)}
                data-testid="tab-close"
            >
                <X size={13} />
            </button>
        </div>
    );
}

/** Whether a pointer event lies on its element (a captured pointer's events come from anywhere). */
function onElement(event: PointerEvent<HTMLElement>): boolean {
    const box = event.currentTarget.getBoundingClientRect();
    const { clientX: x, clientY: y } = event;
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

function ThemeButton(props: TabBarProps) {
    const [open, setOpen] = useState(false);
    const anchor = useRef<HTMLDivElement>(null);
    const gesture = useMemo(() => new ThemeButtonGesture(() => setOpen(true)), []);
    const dark = props.theme === "dark";

    useEffect(() => () => gesture.stop(), [gesture]);

    useEffect(() => {
        if (!open) return;
        const onPress = (event: MouseEvent) => {
            if (anchor.current && !anchor.current.contains(event.target as Node)) setOpen(false);
        };
        const onKey = (event: KeyboardEvent) => {
            if (event.key === "Escape") setOpen(false);
        };
        window.addEventListener("mousedown", onPress);
        window.addEventListener("keydown", onKey);
        return () => {
            window.removeEventListener("mousedown", onPress);
            window.removeEventListener("keydown", onKey);
        };
    }, [open]);

    return (
        <div className="theme-quick-anchor" ref={anchor}>
            <button
                type="button"
                className="toolbar-button theme-button"
                title={dark ? "点击切换到亮色主题 · 长按或右键快速选择主题" : "点击切换到暗色主题 · 长按或右键快速选择主题"}
                aria-label={dark ? "切换到亮色主题；长按打开快速主题面板" : "切换到暗色主题；长按打开快速主题面板"}
                aria-haspopup="dialog"
                aria-expanded={open}
                onPointerDown={(event) => {
                    // Held by the button until released: its moves off the button reach it.
                    if (event.button === 0) event.currentTarget.setPointerCapture(event.pointerId);
                    gesture.press(event.button, event.timeStamp);
                }}
                onPointerMove={(event) => gesture.pointerAt(onElement(event), event.buttons)}
                onPointerLeave={(event) => gesture.pointerAt(onElement(event), event.buttons)}
                onPointerUp={(event) => gesture.release(event.timeStamp)}
                onPointerCancel={() => gesture.stop()}
                onContextMenu={(event) => {
                    event.preventDefault();
                    gesture.contextMenu();
                }}
                onClick={() => {
                    if (!gesture.click()) return;
                    if (open) setOpen(false);
                    else props.onSelectTheme(dark ? "light" : "dark");
                }}
                data-testid="tab-bar-theme"
            >
                {dark ? <Sun size={15} /> : <Moon size={15} />}
            </button>
            {open && (
                <ThemeQuickMenu
                    className="popup"
                    theme={props.theme}
                    palettePreference={props.palettePreference}
                    currentPalette={props.terminalPalette}
                    onSelectTheme={props.onSelectTheme}
                    onSelectPalette={props.onSelectPalettePreference}
                    onOpenFull={() => {
                        setOpen(false);
                        props.onOpenPalette();
                    }}
                />
            )}
        </div>
    );
}

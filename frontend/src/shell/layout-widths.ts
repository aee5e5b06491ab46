// Widths of the sidebar and the file panel, in CSS pixels.

export const SIDEBAR_RAIL_WIDTH = 58;
export const AI_PANEL_WIDTH = 370;
export const STATUS_PANEL_WIDTH = 350;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

function windowWidthOf(width: number): number {
    return Number.isFinite(width) && width > 0 ? width : 1320;
}

export function sidebarRange(windowWidth: number): { min: number; max: number } {
    const w = windowWidthOf(windowWidth);
    return { min: 240, max: Math.max(240, Math.min(540, w - 480)) };
}

export function clampSidebarWidth(width: number, windowWidth: number): number {
    const { min, max } = sidebarRange(windowWidth);
    const value = Number.isFinite(width) ? width : 240;
    return Math.round(clamp(value, min, max));
}

export function sidebarWidth(collapsed: boolean, stored: number | null, windowWidth: number): number {
    if (collapsed) return SIDEBAR_RAIL_WIDTH;
    const w = windowWidthOf(windowWidth);
    const base = stored ?? Math.max(290, Math.min(520, 0.23 * w));
    return clampSidebarWidth(base, w);
}

/** Space left for the terminal row once the sidebar and the right-hand panels are placed. */
export function terminalRowSpace(
    windowWidth: number,
    sidebar: number,
    aiPanelShown: boolean,
    statusPanelShown: boolean,
): number {
    const w = windowWidthOf(windowWidth);
    const right = (aiPanelShown ? AI_PANEL_WIDTH : 0) + (statusPanelShown ? STATUS_PANEL_WIDTH : 0);
    return Math.max(220, Math.max(0, w - sidebar) - right);
}

function spaceOf(space: number): number {
    return Number.isFinite(space) && space > 0 ? space : 900;
}

export function filePanelRange(space: number): { min: number; max: number } {
    return { min: 220, max: Math.min(560, Math.max(220, spaceOf(space) - 320)) };
}

export function clampFilePanelWidth(width: number, space: number): number {
    const { min, max } = filePanelRange(space);
    const value = Number.isFinite(width) ? width : 220;
    return Math.round(clamp(value, min, max));
}

export function filePanelWidth(stored: number | null, windowWidth: number, space: number): number {
    const w = windowWidthOf(windowWidth);
    const base = stored ?? Math.min(340, Math.max(258, 0.21 * w));
    return clampFilePanelWidth(base, space);
}

export interface LayoutWidths {
    sidebar: number;
    sidebarMin: number;
    sidebarMax: number;
    filePanel: number;
    filePanelMin: number;
    filePanelMax: number;
}

export function LayoutWidths(input: {
    windowWidth: number;
    sidebarCollapsed: boolean;
    storedSidebarWidth: number | null;
    storedFilePanelWidth: number | null;
    aiPanelShown: boolean;
    statusPanelShown: boolean;
}): LayoutWidths {
    const sidebar = sidebarWidth(input.sidebarCollapsed, input.storedSidebarWidth, input.windowWidth);
    const space = terminalRowSpace(input.windowWidth, sidebar, input.aiPanelShown, input.statusPanelShown);
    const sRange = sidebarRange(input.windowWidth);
    const fRange = filePanelRange(space);
    return {
        sidebar,
        sidebarMin: sRange.min,
        sidebarMax: sRange.max,
        filePanel: filePanelWidth(input.storedFilePanelWidth, input.windowWidth, space),
        filePanelMin: fRange.min,
        filePanelMax: fRange.max,
    };
}

// The sidebar's fold and the widths of the sidebar and the file panel: the window width, the
// widths the user dragged to (kept in the store) and the handles that set them.
import { useCallback, useEffect, useRef, useState } from "react";
import { STORE_KEYS, type FrontEndStore, type WidthKey } from "../preferences/front-end-store";
import { LayoutWidths, clampFilePanelWidth, clampSidebarWidth, terminalRowSpace } from "./layout-widths";

export interface WidthHandle {
    onChange: (value: number) => void;
    onCommit: (value: number) => void;
    onReset: () => void;
}

function useStoredWidth(store: FrontEndStore, key: WidthKey) {
    const [width, setWidth] = useState(() => store.readWidth(key));
    // A stored width is written back once in its normal (rounded) form.
    const initial = useRef(width);
    useEffect(() => {
        if (initial.current !== null) store.writeWidth(key, initial.current);
    }, [store, key]);
    const handle = (clamp: (value: number) => number): WidthHandle => ({
        onChange: (value) => setWidth(clamp(value)),
        onCommit: (value) => {
            const clamped = clamp(value);
            setWidth(clamped);
            store.writeWidth(key, clamped);
        },
        onReset: () => {
            setWidth(null);
            store.removeWidth(key);
        },
    });
    return { width, handle };
}

function useWindowWidth(): number {
    const [windowWidth, setWindowWidth] = useState(() => window.innerWidth);
    useEffect(() => {
        const onResize = () => setWindowWidth(window.innerWidth);
        window.addEventListener("resize", onResize);
        return () => window.removeEventListener("resize", onResize);
    }, []);
    return windowWidth;
}

export function useLayout(options: {
    store: FrontEndStore;
    sessionCount: number;
    aiPanelShown: boolean;
    statusPanelShown: boolean;
}) {
    const { store, sessionCount, aiPanelShown, statusPanelShown } = options;
    const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
    const sidebar = useStoredWidth(store, STORE_KEYS.sidebarWidth);
    const filePanel = useStoredWidth(store, STORE_KEYS.filePanelWidth);
    const windowWidth = useWindowWidth();

    // The sidebar folds to its rail when the first session opens and unfolds after the last.
    const previousCount = useRef(0);
    useEffect(() => {
        if (previousCount.current === 0 && sessionCount > 0) setSidebarCollapsed(true);
        else if (previousCount.current > 0 && sessionCount === 0) setSidebarCollapsed(false);
        previousCount.current = sessionCount;
    }, [sessionCount]);

    const widths = LayoutWidths({
        windowWidth,
        sidebarCollapsed,
        storedSidebarWidth: sidebar.width,
        storedFilePanelWidth: filePanel.width,
        aiPanelShown,
        statusPanelShown,
    });
    const rowSpace = terminalRowSpace(windowWidth, widths.sidebar, aiPanelShown, statusPanelShown);
    const onToggleSidebar = useCallback(() => setSidebarCollapsed((value) => !value), []);

    return {
        widths,
        sidebarCollapsed,
        setSidebarCollapsed,
        onToggleSidebar,
        sidebarHandle: sidebar.handle((value) => clampSidebarWidth(value, windowWidth)),
        filePanelHandle: filePanel.handle((value) => clampFilePanelWidth(value, rowSpace)),
    };
}

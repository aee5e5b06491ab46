// The panel's right-click menu: three variants (folder, file, empty space). It closes on a press
// outside it, Escape, a window resize or a scroll of the page or the panel, and after each choice.
import { useEffect, useRef } from "react";
import type { SftpEntry } from "../bridge/command-client";

export type FileMenuChoice =
    | "open"
    | "download"
    | "new-file"
    | "new-folder"
    | "rename"
    | "chmod"
    | "copy-path"
    | "copy-current"
    | "delete"
    | "refresh";

export interface FileContextMenuProps {
    x: number;
    y: number;
    entry: SftpEntry | null;
    busy: boolean;
    loading: boolean;
    onChoose: (choice: FileMenuChoice) => void;
    onClose: () => void;
}

type Item = { choice: FileMenuChoice; label: string; danger?: boolean } | "divider";

function itemsFor(entry: SftpEntry | null): Item[] {
    if (entry?.isDir) {
        return [
            { choice: "open", label: "打开文件夹" },
            "divider",
            { choice: "new-file", label: "在此新建文件" },
            { choice: "new-folder", label: "在此新建文件夹" },
            { choice: "rename", label: "重命名" },
            { choice: "chmod", label: "修改权限" },
            { choice: "copy-path", label: "复制路径" },
            "divider",
            { choice: "delete", label: "删除", danger: true },
        ];
    }
    if (entry) {
        return [
            { choice: "download", label: "下载" },
            "divider",
            { choice: "rename", label: "重命名" },
            { choice: "chmod", label: "修改权限" },
            { choice: "copy-path", label: "复制路径" },
            "divider",
            { choice: "delete", label: "删除", danger: true },
        ];
    }
    return [
        { choice: "new-file", label: "新建文件" },
        { choice: "new-folder", label: "新建文件夹" },
        "divider",
        { choice: "copy-current", label: "复制当前路径" },
        { choice: "refresh", label: "刷新目录" },
    ];
}

function disabled(choice: FileMenuChoice, busy: boolean, loading: boolean): boolean {
    if (choice === "copy-current") return false;
    if (choice === "refresh") return loading;
    return busy;
}

export function FileContextMenu(props: FileContextMenuProps) {
    const { onClose } = props;
    const menu = useRef<HTMLDivElement>(null);
    useEffect(() => {
        const pressed = (event: MouseEvent) => {
            if (!menu.current?.contains(event.target as Node)) onClose();
        };
        const key = (event: KeyboardEvent) => {
            if (event.key === "Escape") onClose();
        };
        // A scroll of the page or of the panel the menu belongs to; the terminal beside it
        // scrolls with every line of output and leaves the menu's entry where it was.
        const scrolled = (event: Event) => {
            const target = event.target;
            const panel = menu.current?.parentElement;
            if (!(target instanceof Node) || !panel || panel.contains(target) || target.contains(panel)) onClose();
        };
        window.addEventListener("mousedown", pressed, true);
        window.addEventListener("keydown", key, true);
        window.addEventListener("resize", onClose);
        window.addEventListener("scroll", scrolled, true);
        return () => {
            window.removeEventListener("mousedown", pressed, true);
            window.removeEventListener("keydown", key, true);
            window.removeEventListener("resize", onClose);
            window.removeEventListener("scroll", scrolled, true);
        };
    }, [onClose]);

    return (
        <div
            ref={menu}
            className="file-context-menu"
            role="menu"
            aria-label="远程文件操作"
            style={{ left: props.x, top: props.y }}
            onContextMenu={(event) => event.preventDefault()}
            data-testid="file-context-menu"
        >
            {itemsFor(props.entry).map((item, index) =>
                item === "divider" ? (
                    <div key={`d${index}`} className="file-context-divider" role="separator" />
                ) : (
                    <button
                        key={item.choice}
                        type="button"
                        role="menuitem"
                        className={["file-context-item", item.danger ? "is-danger" : ""].filter(Boolean).join(" ")}
                        disabled={disabled(item.choice, props.busy, props.loading)}
                        onClick={() => {
                            onClose();
                            props.onChoose(item.choice);
                        }}
                    >
                        {item.label}
                    </button>
                ),
            )}
        </div>
    );
}

// Dropping files onto the panel: the drag state (over the panel, over a folder entry), drops
// from inside the page, and drops from another program, which reach the page from the shell.
import { useEffect, useRef, useState, type DragEvent, type RefObject } from "react";
import { managedSubscription, type SftpListing, type WindowFileDropEvent } from "../bridge/command-client";
import { DragDepth } from "../common/drag-depth";
import type { BusyState } from "./use-file-transfers";

const DROP_ZONE = "panel";

function hasFiles(event: DragEvent): boolean {
    const types = Array.from(event.dataTransfer?.types ?? []);
    return types.includes("Files") || types.includes("text/uri-list");
}

export function useFileDrop(options: {
    root: RefObject<HTMLElement | null>;
    listing: SftpListing | null;
    busy: BusyState;
    uploadDropped: (files: File[], target: string) => Promise<void>;
    uploadLocal: (paths: string[], target: string, failure: "拖拽上传") => Promise<void>;
}) {
    const [dragOver, setDragOver] = useState(false);
    const [dropFolder, setDropFolder] = useState<string | null>(null);
    const dragDepth = useRef(new DragDepth());
    // The latest values for the shell's drop event, which outlives a render.
    const latest = useRef(options);
    latest.current = options;

    const endDrag = () => {
        dragDepth.current.reset();
        setDragOver(false);
        setDropFolder(null);
    };

    // A drop from another program comes with local paths and the point of the drop; the files
    // are streamed from disk by the back end.
    useEffect(() => {
        const onDrop = (event: WindowFileDropEvent) => {
            endDrag();
            const { root, listing, busy, uploadLocal } = latest.current;
            const panel = root.current;
            const under = document.elementFromPoint(event.x, event.y);
            if (!panel || !under || !panel.contains(under)) return;
            if (!listing || busy || event.paths.length === 0) return;
            const row = under.closest<HTMLElement>(".file-entry.is-dir");
            void uploadLocal(event.paths, row?.dataset.path ?? listing.path, "拖拽上传");
        };
        const subscription = managedSubscription("window-file-drop", onDrop);
        subscription.ready.catch(() => {});
        return subscription.release;
    }, []);

    const drop = (event: DragEvent, folder: string | null) => {
        event.preventDefault();
        event.stopPropagation();
        endDrag();
        const { listing, busy, uploadDropped } = latest.current;
        const files = Array.from(event.dataTransfer?.files ?? []);
        const target = folder ?? listing?.path ?? null;
        if (!listing || !target || busy || files.length === 0) return;
        void uploadDropped(files, target);
    };

    const panelHandlers = {
        onDragEnter: (event: DragEvent) => {
            if (!hasFiles(event)) return;
            event.preventDefault();
            if (dragDepth.current.enter(DROP_ZONE)) setDragOver(true);
        },
        onDragOver: (event: DragEvent) => {
            if (!hasFiles(event)) return;
            event.preventDefault();
            event.dataTransfer.dropEffect = "copy";
        },
        onDragLeave: () => {
            if (dragDepth.current.leave(DROP_ZONE)) {
                setDragOver(false);
                setDropFolder(null);
            }
        },
        onDrop: (event: DragEvent) => drop(event, null),
    };

    /** A folder entry takes the drag itself and uploads into its folder. */
    const folderHandlers = (path: string) => ({
        onDragEnter: (event: DragEvent) => {
            if (!hasFiles(event)) return;
            event.preventDefault();
            setDropFolder(path);
        },
        onDragOver: (event: DragEvent) => {
            if (!hasFiles(event)) return;
            event.preventDefault();
            event.dataTransfer.dropEffect = "copy";
            if (dropFolder !== path) setDropFolder(path);
        },
        onDragLeave: () => setDropFolder((f) => (f === path ? null : f)),
        onDrop: (event: DragEvent) => drop(event, path),
    });

    return { dragOver, dropFolder, panelHandlers, folderHandlers };
}

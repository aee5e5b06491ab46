// The panel's operations that run one at a time under the busy guard: uploads (dialog, drops
// from the page, drops from another program), downloads and the action bar's new folder.
import { useState } from "react";
import {
    errorText,
    pickDownloadTarget,
    pickUploadFiles,
    sftpCreateDir,
    sftpDownloadFile,
    sftpUploadBytes,
    sftpUploadLocal,
    type SftpEntry,
} from "../bridge/command-client";
import type { Notify } from "../common/toasts";
import { failureToast, localFileName, readFileAsBase64 } from "./file-format";

const UPLOAD_LIMIT_BYTES = 134_217_728;

/** "upload", "mkdir" or "download:" and the remote path; null when idle. */
export type BusyState = string | null;

export function useFileTransfers(options: { connectionId: string; onNotify: Notify; refresh: () => void }) {
    const { connectionId, onNotify, refresh } = options;
    const [busy, setBusy] = useState<BusyState>(null);

    const run = async (what: string, work: () => Promise<void>) => {
        setBusy(what);
        try {
            await work();
        } finally {
            setBusy(null);
        }
    };

    /** Local files streamed from disk by the back end; `failure` names how they were chosen. */
    const uploadLocal = (paths: string[], target: string, failure: "上传" | "拖拽上传") =>
        run("upload", async () => {
            try {
                const results = await sftpUploadLocal(connectionId, paths, target);
                onNotify(`已上传 ${results.length} 个文件到 ${target}`, "success");
                refresh();
            } catch (error) {
                onNotify(`${failure}失败：${errorText(error)}`, "error");
            }
        });

    const uploadFromDialog = async (folder: string) => {
        if (busy) return;
        const paths = await pickUploadFiles(folder).catch(() => [] as string[]);
        if (paths.length === 0) return;
        await uploadLocal(paths, folder, "上传");
    };

    /** Files dropped from inside the page: read here and sent one by one; the first failure stops. */
    const uploadDropped = (files: File[], target: string) =>
        run("upload", async () => {
            try {
                for (const file of files) {
                    // The back end refuses this too; checking first keeps a huge file out of memory.
                    if (file.size > UPLOAD_LIMIT_BYTES) throw "文件超过 128 MB 上限";
                    await sftpUploadBytes(connectionId, target, file.name, await readFileAsBase64(file));
                }
                onNotify(`已上传 ${files.length} 个文件到 ${target}`, "success");
                refresh();
            } catch (error) {
                onNotify(`拖拽上传失败：${errorText(error)}`, "error");
            }
        });

    const download = async (entry: SftpEntry) => {
        if (busy) return;
        const local = await pickDownloadTarget(entry.name, localFileName(entry.name) || "download").catch(() => null);
        if (!local) return;
        await run(`download:${entry.path}`, async () => {
            try {
                await sftpDownloadFile(connectionId, entry.path, local);
                onNotify(`已下载 ${entry.name} 到 ${local}`, "success");
            } catch (error) {
                onNotify(`下载失败：${errorText(error)}`, "error");
            }
        });
    };

    /** The action bar's new folder; true when it was made. */
    const createFolder = async (folder: string, name: string): Promise<boolean> => {
        let made = false;
        await run("mkdir", async () => {
            try {
                await sftpCreateDir(connectionId, folder, name);
                onNotify(`已创建远程文件夹「${name}」`, "success");
                made = true;
            } catch (error) {
                onNotify(failureToast("新建文件夹", errorText(error)), "error");
            }
        });
        return made;
    };

    return { busy, uploadLocal, uploadFromDialog, uploadDropped, download, createFolder };
}

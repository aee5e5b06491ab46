// The texts and small rules of the backup views, kept apart from the views so they can be
// tested without a page.
import type { AutoBackupRunResult, ExportBackupResult, ImportBackupResult } from "../bridge/bridge-types";

export const BACKUP_EXTENSION = ".vaxelbackup";
export const RETENTION_MIN = 1;
export const RETENTION_MAX = 365;

export const BACKUP_PASSWORD_MIN = 8;

/** A backup password's length in Unicode code points, as the back end counts it (an emoji is one). */
export function backupPasswordLength(password: string): number {
    let count = 0;
    for (const _ of password) count += 1;
    return count;
}

/** A chosen export path keeps an extension of any letter case, else gets one. */
export function withBackupExtension(path: string): string {
    return path.toLowerCase().endsWith(BACKUP_EXTENSION) ? path : `${path}${BACKUP_EXTENSION}`;
}

export function lastPathSegment(path: string): string {
    const parts = path.split(/[/\\]/);
    return parts[parts.length - 1] ?? path;
}

/** The retention text as a count of days (leading digits, base 10), or null when out of range. */
export function parseRetentionText(text: string): number | null {
    const value = Number.parseInt(text, 10);
    if (!Number.isFinite(value) || value < RETENTION_MIN || value > RETENTION_MAX) return null;
    return value;
}

export function formatBackupSize(bytes: number): string {
    if (bytes < 1024) return `${bytes} B`;
    if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
    return `${(bytes / (1024 * 1024)).toFixed(2)} MB`;
}

export function confirmHint(password: string, confirmation: string): string {
    if (confirmation === "") return "备份密码不会作为连接凭据保存。";
    return confirmation === password ? "两次输入一致" : "两次输入的密码不一致";
}

export function exportNotice(result: ExportBackupResult, includeSecrets: boolean): string {
    const head = `已导出加密备份：${result.connectionCount} 个连接、${result.folderCount} 个文件夹`;
    return includeSecrets ? `${head}、${result.secretCount} 项凭据` : `${head}（不含已保存密码）`;
}

export function exportSummary(result: ExportBackupResult, includeSecrets: boolean): string {
    const head = `包含 ${result.connectionCount} 个连接、${result.folderCount} 个文件夹`;
    return `${head}${includeSecrets ? `、${result.secretCount} 项已保存凭据` : "（未包含密码 / 口令）"}。`;
}

export function importNotice(result: ImportBackupResult): { message: string; tone: "success" | "info" } {
    const added = result.importedConnections + result.importedFolders + result.importedKnownHosts;
    if (added > 0) {
        return {
            message: `备份已导入：新增 ${result.importedConnections} 个连接、${result.importedFolders} 个文件夹`,
            tone: "success",
        };
    }
    return { message: "备份已解密，但没有新增数据（相同 ID 的连接 / 文件夹已存在）", tone: "info" };
}

export function importSummary(result: ImportBackupResult): string {
    const head =
        `新增 ${result.importedConnections} 个连接、${result.importedFolders} 个文件夹、` +
        `${result.importedSecrets} 项凭据、${result.importedKnownHosts} 条主机指纹。`;
    const skipped = result.skippedConnections + result.skippedFolders;
    if (skipped === 0) return head;
    return `${head} 跳过已存在或无效的连接 ${result.skippedConnections} 个、文件夹 ${result.skippedFolders} 个。`;
}

export function runNotice(result: AutoBackupRunResult): string {
    const head = `自动备份完成：${result.connectionCount} 个连接、${result.folderCount} 个文件夹已加密保存`;
    return result.removedDirectoryCount > 0 ? `${head}，清理了 ${result.removedDirectoryCount} 份过期备份` : head;
}

export function restoreNotice(result: ImportBackupResult): string {
    const head = `已从自动备份恢复：新增 ${result.importedConnections} 个连接、${result.importedFolders} 个文件夹`;
    return result.importedSecrets > 0 ? `${head}、${result.importedSecrets} 项凭据` : head;
}

/** Two-digit month, day, hour and minute in the zh-CN locale. */
export function shortDateTime(ms: number): string {
    return new Date(ms).toLocaleString("zh-CN", {
        month: "2-digit",
        day: "2-digit",
        hour: "2-digit",
        minute: "2-digit",
    });
}

export function shortTime(ms: number): string {
    return new Date(ms).toLocaleTimeString("zh-CN", { hour: "2-digit", minute: "2-digit" });
}

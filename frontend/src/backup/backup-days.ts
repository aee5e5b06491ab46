// Days of the user's local calendar, as the automatic backup names its folders.

function pad(value: number, width = 2): string {
    return String(value).padStart(width, "0");
}

/** "YYYY-MM-DD" of the local calendar date. */
export function localDayText(date: Date = new Date()): string {
    return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/**
 * The oldest day whose backup is kept: today and the `retentionDays - 1` days before it.
 * Counted in calendar days from the local date, never in 24-hour steps, so a day that is 23
 * or 25 hours long (or starts at 01:00 because midnight was skipped) still counts as one.
 */
export function retentionCutoffDay(retentionDays: number, now: Date = new Date()): string {
    const day = new Date(now.getFullYear(), now.getMonth(), now.getDate());
    day.setDate(day.getDate() - Math.max(0, retentionDays - 1));
    return localDayText(day);
}

/** The default name of a manual export: "vaxel-ssh-backup-YYYYMMDD-HHmm.vaxelbackup". */
export function defaultExportFileName(now: Date = new Date()): string {
    const date = `${pad(now.getFullYear(), 4)}${pad(now.getMonth() + 1)}${pad(now.getDate())}`;
    return `vaxel-ssh-backup-${date}-${pad(now.getHours())}${pad(now.getMinutes())}.vaxelbackup`;
}

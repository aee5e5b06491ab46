// Counts dragenter/dragleave per drop zone. WebKitGTK sends dragleave without relatedTarget,
// so "left the zone" is when the count of entered elements inside it drops back to zero.

export class DragDepth {
    private depth = new Map<string, number>();

    /** True when the drag has just entered the zone. */
    enter(zone: string): boolean {
        const next = (this.depth.get(zone) ?? 0) + 1;
        this.depth.set(zone, next);
        return next === 1;
    }

    /** True when the drag has left the zone (not merely moved onto one of its children). */
    leave(zone: string): boolean {
        const current = this.depth.get(zone) ?? 0;
        if (current <= 1) {
            this.depth.delete(zone);
            return current === 1;
        }
        this.depth.set(zone, current - 1);
        return false;
    }

    inside(zone: string): boolean {
        return (this.depth.get(zone) ?? 0) > 0;
    }

    reset(): void {
        this.depth.clear();
    }
}

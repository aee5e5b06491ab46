// A storage held in memory, for tests of what reads and writes the front end's store.
import type { KeyValueStorage } from "./front-end-store";

export class MemoryStorage implements KeyValueStorage {
    data = new Map<string, string>();
    /** The longest value accepted; a longer one throws as a full storage does. */
    quota = Infinity;
    constructor(initial: Record<string, string> = {}) {
        for (const [k, v] of Object.entries(initial)) this.data.set(k, v);
    }
    getItem(key: string) {
        return this.data.has(key) ? this.data.get(key)! : null;
    }
    setItem(key: string, value: string) {
        if (value.length > this.quota) throw new Error("QuotaExceededError");
        this.data.set(key, value);
    }
    removeItem(key: string) {
        this.data.delete(key);
    }
}

/** A storage whose every call throws, as a denied storage does. */
export const THROWING_STORAGE: KeyValueStorage = {
    getItem: () => { throw new Error("denied"); },
    setItem: () => { throw new Error("denied"); },
    removeItem: () => { throw new Error("denied"); },
};

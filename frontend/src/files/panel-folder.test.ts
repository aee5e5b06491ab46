import { describe, expect, it } from "vitest";
import type { SftpListing } from "../bridge/command-client";
import {
    emptyFollowState,
    followSwitchedOn,
    panelListed,
    panelRequestOf,
    recordOsc7Report,
    trackTypedInput,
} from "./directory-following";
import { initialPanelFolder, stepPanelFolder, type PanelFolder, type PanelFolderEvent } from "./panel-folder";

const S = "s1";
const HOME = "/home/u";

function listing(path: string): SftpListing {
    const parentPath = path === "/" ? null : path.slice(0, path.lastIndexOf("/")) || "/";
    return { path, parentPath, entries: [] };
}

// The host (the follow state) and one panel, wired as AppRoot wires them: every render hands the
// panel the host's request; every listing shown is reported back. Requests wait for `answer`.
class Workspace {
    follow = true;
    host = emptyFollowState();
    panel: PanelFolder;
    pending: { ticket: number; path: string | null }[] = [];
    loads: (string | null)[] = [];

    constructor() {
        this.panel = initialPanelFolder(panelRequestOf(this.host, S));
        this.render();
    }

    private step(event: PanelFolderEvent) {
        const step = stepPanelFolder(this.panel, event);
        this.panel = step.state;
        if (step.load) {
            this.pending.push(step.load);
            this.loads.push(step.load.path);
        }
        if (step.shown !== null) panelListed(this.host, S, step.shown);
    }

    render() {
        this.step({ kind: "host", request: panelRequestOf(this.host, S) });
    }

    type(text: string) {
        trackTypedInput(this.host, S, text, this.follow);
        this.render();
    }

    osc7(path: string) {
        recordOsc7Report(this.host, S, path, this.follow);
        this.render();
    }

    toggleFollow() {
        this.follow = !this.follow;
        if (this.follow) followSwitchedOn(this.host, S);
        this.render();
    }

    open(path: string) {
        this.step({ kind: "open", path });
    }

    refresh() {
        this.step({ kind: "refresh" });
    }

    /** Answers the oldest pending request (or the one at `index`): null as the start folder. */
    answer(index = 0, failure?: string) {
        const [request] = this.pending.splice(index, 1);
        if (failure !== undefined) this.step({ kind: "failed", ticket: request.ticket, error: failure });
        else this.step({ kind: "listed", ticket: request.ticket, listing: listing(request.path ?? HOME) });
        this.render();
    }

    answerAll() {
        while (this.pending.length > 0) this.answer();
    }

    get shown() {
        return this.panel.listing?.path ?? null;
    }
}

describe("the file panel's folder", () => {
    type Case = [what: string, run: (w: Workspace) => void, loads: (string | null)[], shown: string | null];
    const cases: Case[] = [
        ["a new panel lists the start folder once", (w) => w.answerAll(), [null], HOME],
        [
            "the echo of its own listing lists nothing again",
            (w) => {
                w.answerAll();
                w.open("/var");
                w.answerAll();
                w.render();
            },
            [null, "/var"],
            "/var",
        ],
        [
            "a cd to the folder last asked for moves the panel after it moved by itself",
            (w) => {
                w.type("cd /var\r");
                w.answerAll();
                w.open("/var/log");
                w.answerAll();
                w.type("cd /var\r");
                w.answerAll();
            },
            [null, "/var", "/var/log", "/var"],
            "/var",
        ],
        [
            "so does cd home after the panel left the start folder",
            (w) => {
                w.answerAll();
                w.open("/tmp");
                w.answerAll();
                w.type("cd\r");
                w.answerAll();
            },
            [null, "/tmp", null],
            HOME,
        ],
        [
            "a report of the folder the panel shows moves nothing",
            (w) => {
                w.osc7("/srv");
                w.answerAll();
                w.osc7("/srv");
                w.osc7("/srv");
            },
            [null, "/srv"],
            "/srv",
        ],
        [
            "the next prompt's report takes a panel that wandered back to the terminal's folder",
            (w) => {
                w.osc7("/srv");
                w.answerAll();
                w.open("/srv/www");
                w.answerAll();
                w.osc7("/srv");
                w.answerAll();
            },
            [null, "/srv", "/srv/www", "/srv"],
            "/srv",
        ],
        [
            "two quick folder clicks show only the second, answered in either order",
            (w) => {
                w.answerAll();
                w.open("/a");
                w.open("/b");
                w.answer(1);
                w.answer(0);
            },
            [null, "/a", "/b"],
            "/b",
        ],
        [
            "...and answered in the order asked",
            (w) => {
                w.answerAll();
                w.open("/a");
                w.open("/b");
                w.answerAll();
            },
            [null, "/a", "/b"],
            "/b",
        ],
        [
            "a cd back to the folder shown while the panel's own move runs takes it back",
            (w) => {
                w.type("cd /var\r");
                w.answerAll();
                w.open("/var/log");
                w.type("cd /var\r");
                w.answer(1);
                w.answer(0);
            },
            [null, "/var", "/var/log", "/var"],
            "/var",
        ],
        [
            "a report of the folder a running request goes to lists nothing more",
            (w) => {
                w.answerAll();
                w.type("cd /srv\r");
                w.osc7("/srv");
                w.answerAll();
            },
            [null, "/srv"],
            "/srv",
        ],
        [
            "a cd while the panel's own move runs wins over it",
            (w) => {
                w.answerAll();
                w.open("/a");
                w.type("cd /etc\r");
                w.answer(1);
                w.answer(0);
            },
            [null, "/a", "/etc"],
            "/etc",
        ],
        [
            "with following off a cd moves nothing; switching it on jumps to the terminal's folder",
            (w) => {
                w.answerAll();
                w.follow = false;
                w.type("cd /opt\r");
                w.osc7("/opt/x");
                w.toggleFollow();
                w.answerAll();
            },
            [null, "/opt/x"],
            "/opt/x",
        ],
        [
            "a failed open keeps the listing and a refresh lists the last folder shown",
            (w) => {
                w.open("/var");
                w.answerAll();
                w.open("/root");
                w.answer(0, "Permission denied");
                w.refresh();
                w.answerAll();
            },
            [null, "/var", "/root", "/var"],
            "/var",
        ],
    ];
    it.each(cases)("%s", (_what, run, loads, shown) => {
        const w = new Workspace();
        run(w);
        expect(w.loads).toEqual(loads);
        expect(w.shown).toBe(shown);
        expect(w.panel.loading).toBe(w.pending.length > 0);
    });

    it("a failure shows its text over the old listing until the next request", () => {
        const w = new Workspace();
        w.answerAll();
        w.open("/root");
        w.answer(0, "Permission denied");
        expect(w.panel.error).toBe("Permission denied");
        expect(w.shown).toBe(HOME);
        w.open("/tmp");
        expect(w.panel.error).toBeNull();
    });

    it("a panel made again starts from the folder last shown and drops the old one's answers", () => {
        const w = new Workspace();
        w.open("/var");
        w.answer(1);
        const late = w.pending[0];
        w.panel = stepPanelFolder(w.panel, { kind: "removed" }).state;
        expect(stepPanelFolder(w.panel, { kind: "listed", ticket: late.ticket, listing: listing(HOME) }).shown).toBeNull();
        const again = new Workspace();
        again.host = w.host;
        again.panel = initialPanelFolder(panelRequestOf(w.host, S));
        again.loads = [];
        again.render();
        expect(again.loads).toEqual(["/var"]);
    });
});

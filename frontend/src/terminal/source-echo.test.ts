import { describe, expect, it } from "vitest";
import { SourceEchoFilter } from "./source-echo";

const bytes = (text: string) => new TextEncoder().encode(text);
const text = (data: Uint8Array) => new TextDecoder().decode(data);

/** Feeds the chunks in order and returns what was shown, chunk by chunk, then the flush. */
function run(chunks: string[]): string[] {
    const filter = new SourceEchoFilter();
    return [...chunks.map((chunk) => text(filter.feed(bytes(chunk)))), text(filter.flush())];
}

describe("SourceEchoFilter", () => {
    it.each([
        ["the bash and zsh line", [". ~/.vaxel_ssh_rc\r\nuser@host:~$ "], ["user@host:~$ ", ""]],
        ["the POSIX line", [". ~/.vaxel_ssh_rc.sh\r\n$ "], ["$ ", ""]],
        ["the fish line", ["source ~/.vaxel_ssh_rc.fish\r\n", "Welcome"], ["", "Welcome", ""]],
        ["an echo split across chunks", [". ~/.vax", "el_ssh_rc", "\r\nbanner"], ["", "", "banner", ""]],
        ["a split that turns out longer (POSIX)", [". ~/.vaxel_ssh_rc", ".sh\r\n$ "], ["", "$ ", ""]],
    ])("drops %s at the start", (_name, chunks, shown) => {
        expect(run(chunks)).toEqual(shown);
    });

    it.each([
        ["output that starts otherwise", ["Welcome\r\n", ". ~/.vaxel_ssh_rc\r\n"], ["Welcome\r\n", ". ~/.vaxel_ssh_rc\r\n", ""]],
        ["a near miss, released whole", [". ~/.vax", "ed\r\n"], ["", ". ~/.vaxed\r\n", ""]],
        ["the line without its line end", [". ~/.vaxel_ssh_rc: No such file"], [". ~/.vaxel_ssh_rc: No such file", ""]],
    ])("keeps %s", (_name, chunks, shown) => {
        expect(run(chunks)).toEqual(shown);
    });

    it("gives back a held prefix when the stream ends", () => {
        expect(run([". ~/"])).toEqual(["", ". ~/"]);
    });
});

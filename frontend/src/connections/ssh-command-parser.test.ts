import { describe, expect, it } from "vitest";
import { PARSER_MESSAGES as M, SshCommandParser, unsupportedOption } from "./ssh-command-parser";

const target = (host: string, port = 22, username: string | null = null, keyPath: string | null = null) =>
    ({ host, port, username, keyPath });

describe("SshCommandParser accepts", () => {
    it.each([
        ["ssh root@192.168.1.10", target("192.168.1.10", 22, "root")],
        ["  ssh  host.example  ", target("host.example")],
        ["ssh -p 2222 root@h", target("h", 2222, "root")],
        ["ssh root@h -p 2222", target("h", 2222, "root")],
        ["ssh -p 2222 root@[2001:db8::1]:2200", target("2001:db8::1", 2200, "root")],
        ["ssh root@[::1]", target("::1", 22, "root")],
        ["ssh fe80::1", target("fe80::1")],
        ["ssh h:2022 -p 23", target("h", 2022)],
        ["ssh -p 23 h:2022", target("h", 2022)],
        ["ssh a@b@host", target("host", 22, "a@b")],
        ["ssh -l admin root@h", target("h", 22, "admin")],
        ["ssh root@h -l admin", target("h", 22, "admin")],
        ["ssh -l admin @h", target("h", 22, "admin")],
        ["ssh -i ~/.ssh/id_ed25519 u@h", target("h", 22, "u", "~/.ssh/id_ed25519")],
        ['ssh -i "C:\\Users\\me\\my key" u@h', target("h", 22, "u", "C:\\Users\\me\\my key")],
        ["ssh -- u@h", target("h", 22, "u")],
        ["ssh -p 22 --", null],
        ["C:\\Windows\\System32\\OpenSSH\\SSH.EXE u@h", target("h", 22, "u")],
        ["/usr/bin/ssh u@h", target("h", 22, "u")],
        ["ssh u'se'r@h", target("h", 22, "user")],
        ["ssh -p 00022 h", target("h", 22)],
    ])("%s", (text, expected) => {
        const result = SshCommandParser(text);
        if (expected === null) {
            expect(result).toEqual({ ok: false, error: M.noDestination });
        } else {
            expect(result).toEqual({ ok: true, target: expected });
        }
    });
});

describe("SshCommandParser refuses", () => {
    it.each([
        ["", M.empty],
        ["   \t ", M.empty],
        ["ssh 'root@h", M.unclosedQuote],
        ['ssh "root@h', M.unclosedQuote],
        ["sshx root@h", M.notSsh],
        ["telnet h", M.notSsh],
        ["ssh", M.noDestination],
        ['ssh ""', M.noDestination],
        ["ssh -p", M.portMissing],
        ["ssh h -p abc", M.portNotNumber],
        ["ssh h -p ''", M.portNotNumber],
        ["ssh h -p 0", M.portRange],
        ["ssh h -p 70000", M.portRange],
        ["ssh h -p -1", M.portNotNumber],
        ["ssh h -p2222", unsupportedOption("-p2222")],
        ["ssh -v h", unsupportedOption("-v")],
        ["ssh h -i", M.keyMissing],
        ["ssh h -i ''", M.keyMissing],
        ["ssh h -l", M.userMissing],
        ["ssh h -l ''", M.userMissing],
        ["ssh h ls", M.remoteCommand],
        ["ssh h -- ls", M.remoteCommand],
        ["ssh -- h ls", M.remoteCommand],
        ["ssh @h", M.userBeforeAt],
        ["ssh u@[::1", M.bracketUnclosed],
        ["ssh u@[::1]x", M.badAddress],
        ["ssh u@[::1]:", M.portNotNumber],
        ["ssh u@[::1]:99999", M.portRange],
        ["ssh u@[]", M.emptyHost],
        ["ssh u@", M.emptyHost],
        ["ssh h:0", M.portRange],
        ['ssh "my host"', M.hostSpace],
        ['ssh "ro ot"@h', M.badUser],
        ['ssh -l "ad min" h', M.badUser],
    ])("%j", (text, error) => {
        expect(SshCommandParser(text)).toEqual({ ok: false, error });
    });
});

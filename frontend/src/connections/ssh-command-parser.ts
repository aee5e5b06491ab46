// Turns one typed ssh command line into a quick-connect target or one error message.
import { hasWhiteSpace, isWhiteSpaceChar, trimText } from "../common/text-rules";

export interface QuickConnectTarget {
    host: string;
    port: number;
    username: string | null;
    keyPath: string | null;
}

export type SshCommandParseResult =
    | { ok: true; target: QuickConnectTarget }
    | { ok: false; error: string };

export const PARSER_MESSAGES = {
    unclosedQuote: "命令中的引号没有闭合",
    empty: "请输入 ssh 命令，例如 ssh root@192.168.1.10",
    notSsh: "请输入以 ssh 开头的命令，例如 ssh root@192.168.1.10",
    portMissing: "-p 后面需要填写端口号",
    portNotNumber: "端口必须是数字",
    portRange: "端口必须在 1 到 65535 之间",
    keyMissing: "-i 后面需要填写私钥文件路径",
    userMissing: "-l 后面需要填写用户名",
    remoteCommand: "快速连接只支持一个服务器地址，不支持远程命令",
    noDestination: "请填写服务器地址，例如 ssh root@192.168.1.10",
    userBeforeAt: "@ 前面需要填写用户名",
    bracketUnclosed: "IPv6 地址的方括号没有闭合",
    badAddress: "服务器地址格式不正确",
    emptyHost: "请填写服务器地址",
    hostSpace: "服务器地址不能包含空格",
    badUser: "用户名格式不正确",
} as const;

export const unsupportedOption = (word: string) =>
    `暂不支持参数 ${word}，目前支持 -p、-i、-l 和 user@host`;

class ParseError extends Error {}

function fail(message: string): never {
    throw new ParseError(message);
}

/** Shell-like word splitting: quotes are dropped and join the word they stand in. */
export function splitCommandWords(text: string): string[] | null {
    const words: string[] = [];
    let current = "";
    let inWord = false;
    let quote: string | null = null;
    for (const ch of text) {
        if (quote) {
            if (ch === quote) quote = null;
            else current += ch;
        } else if (ch === '"' || ch === "'") {
            quote = ch;
            inWord = true;
        } else if (isWhiteSpaceChar(ch)) {
            if (inWord) words.push(current);
            current = "";
            inWord = false;
        } else {
            current += ch;
            inWord = true;
        }
    }
    if (quote) return null;
    if (inWord) words.push(current);
    return words;
}

function parsePort(text: string): number {
    if (!/^[0-9]+$/.test(text)) fail(PARSER_MESSAGES.portNotNumber);
    const value = Number(text);
    if (!Number.isInteger(value) || value < 1 || value > 65535) fail(PARSER_MESSAGES.portRange);
    return value;
}

function programName(word: string): string {
    const lower = word.toLowerCase();
    const cut = Math.max(lower.lastIndexOf("/"), lower.lastIndexOf("\\"));
    return lower.slice(cut + 1);
}

function parse(text: string): QuickConnectTarget {
    const words = splitCommandWords(trimText(text));
    if (words === null) fail(PARSER_MESSAGES.unclosedQuote);
    if (words.length === 0) fail(PARSER_MESSAGES.empty);
    const program = programName(words[0]);
    if (program !== "ssh" && program !== "ssh.exe") fail(PARSER_MESSAGES.notSsh);

    let port = 22;
    let keyPath: string | null = null;
    let optionUser: string | null = null;
    let destination: string | null = null;

    for (let i = 1; i < words.length; i += 1) {
        const word = words[i];
        if (word === "-p") {
            if (i + 1 >= words.length) fail(PARSER_MESSAGES.portMissing);
            port = parsePort(words[++i]);
        } else if (word === "-i") {
            const next = words[i + 1];
            if (next === undefined || next === "") fail(PARSER_MESSAGES.keyMissing);
            keyPath = next;
            i += 1;
        } else if (word === "-l") {
            const next = words[i + 1];
            if (next === undefined || next === "") fail(PARSER_MESSAGES.userMissing);
            optionUser = next;
            i += 1;
        } else if (word === "--") {
            const rest = words.slice(i + 1);
            if (rest.length > 1 || (rest.length === 1 && destination !== null)) {
                fail(PARSER_MESSAGES.remoteCommand);
            }
            if (rest.length === 1) destination = rest[0];
            break;
        } else if (word.startsWith("-")) {
            fail(unsupportedOption(word));
        } else {
            if (destination !== null) fail(PARSER_MESSAGES.remoteCommand);
            destination = word;
        }
    }

    if (destination === null || destination === "") fail(PARSER_MESSAGES.noDestination);

    let username = optionUser;
    let host = destination;
    const at = destination.lastIndexOf("@");
    if (at >= 0) {
        const before = destination.slice(0, at);
        host = destination.slice(at + 1);
        if (optionUser === null) {
            if (before === "") fail(PARSER_MESSAGES.userBeforeAt);
            username = before;
        }
    }

    if (host.startsWith("[")) {
        const close = host.indexOf("]");
        if (close < 0) fail(PARSER_MESSAGES.bracketUnclosed);
        const rest = host.slice(close + 1);
        const inner = host.slice(1, close);
        if (rest !== "") {
            if (!rest.startsWith(":")) fail(PARSER_MESSAGES.badAddress);
            port = parsePort(rest.slice(1));
        }
        host = inner;
    } else {
        const single = /^([^:]+):([0-9]+)$/.exec(host);
        if (single) {
            port = parsePort(single[2]);
            host = single[1];
        }
    }

    if (host === "") fail(PARSER_MESSAGES.emptyHost);
    if (hasWhiteSpace(host)) fail(PARSER_MESSAGES.hostSpace);
    if (username !== null && hasWhiteSpace(username)) fail(PARSER_MESSAGES.badUser);
    return { host, port, username, keyPath };
}

export function SshCommandParser(text: string): SshCommandParseResult {
    try {
        return { ok: true, target: parse(text) };
    } catch (error) {
        if (error instanceof ParseError) return { ok: false, error: error.message };
        throw error;
    }
}

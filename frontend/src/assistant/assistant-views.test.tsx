import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { AiAssistantPanel, type AiAssistantPanelProps } from "./ai-assistant-panel";
import { AiMessageText } from "./ai-message-text";
import { AiSettingsForm } from "./ai-settings-form";

const EVIL = '<img src=x onerror="alert(1)"> [link](javascript:alert(1))';
const run = async () => {};

function panel(change: Partial<AiAssistantPanelProps>) {
    const props: AiAssistantPanelProps = {
        activeSessionId: "s1",
        activeSessionLabel: "web",
        aiSettings: { baseUrl: "https://x/v1", model: "m-1", hasApiKey: true },
        onOpenSettings: () => {},
        onRunCommand: run,
        onClose: () => {},
        onNotify: () => {},
        ...change,
    };
    return renderToStaticMarkup(<AiAssistantPanel {...props} />);
}

describe("assistant views", () => {
    it("renders replies only as text", () => {
        const html = renderToStaticMarkup(
            <AiMessageText content={`${EVIL}\n\`\`\`bash\n${EVIL}\n\`\`\``} runDisabled={false} onRun={run} />,
        );
        expect(html).not.toContain("<img");
        expect(html).not.toContain("<a ");
        expect(html).toContain("&lt;img src=x onerror=");
        expect(html.match(/data-testid="ai-code-block"/g)).toHaveLength(1);
        expect(html).toContain(">BASH<");
    });

    it("shows the model and session, the quick prompts with a key, the banner without", () => {
        const withKey = panel({});
        expect(withKey).toContain("m-1 · web");
        expect(withKey).toContain("解释当前终端里的状态，并告诉我下一步建议。");
        expect(withKey).not.toContain("先配置一个模型");
        const noKey = panel({ aiSettings: null, activeSessionLabel: null });
        expect(noKey).toContain("OpenAI 兼容接口<");
        expect(noKey).toContain("先配置一个模型");
        expect(noKey).toContain("请先在设置中配置 AI API Key…");
        expect(noKey).not.toContain("根据当前目录和上下文");
    });

    it("starts the form from the view, or from the defaults", () => {
        const fresh = renderToStaticMarkup(<AiSettingsForm settings={null} busy={false} onSave={async () => true} />);
        expect(fresh).toContain('value="https://api.openai.com/v1"');
        expect(fresh).toContain('value="gpt-4o-mini"');
        expect(fresh).toContain('placeholder="粘贴 API Key"');
        expect(fresh).not.toContain("清除已保存的 API Key");
        const stored = renderToStaticMarkup(
            <AiSettingsForm settings={{ baseUrl: "http://h/v1", model: "q", hasApiKey: true }} busy onSave={async () => true} />,
        );
        expect(stored).toContain('value="http://h/v1"');
        expect(stored).toContain("已保存在系统凭据管理器");
        expect(stored).toContain('placeholder="留空保持当前 Key"');
        expect(stored).toContain("保存中…");
    });
});

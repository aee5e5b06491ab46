// FIXME: a stand-in until the settings dialog shows AiSettingsForm on its "ai" tab.
import type { AiSettingsInput, AiSettingsView } from "../bridge/command-client";
import { AiSettingsForm } from "../assistant";
import { ModalFrame } from "../dialogs/modal-frame";

export function AiSettingsStandIn(props: {
    settings: AiSettingsView | null;
    busy: boolean;
    onSave: (input: AiSettingsInput) => Promise<boolean>;
    onClose: () => void;
}) {
    return (
        <ModalFrame
            titleId="ai-settings-title"
            title="AI 助手"
            subtitle="接入兼容 OpenAI 接口的大模型，在终端侧边栏对话与执行命令"
            busy={props.busy}
            onClose={props.onClose}
            testId="ai-settings-dialog"
        >
            <div className="modal-body">
                <AiSettingsForm settings={props.settings} busy={props.busy} onSave={props.onSave} />
            </div>
        </ModalFrame>
    );
}

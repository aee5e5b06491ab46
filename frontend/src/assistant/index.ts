// Public surface of the AI assistant feature.
export { AiAssistantPanel, type AiAssistantPanelProps } from "./ai-assistant-panel";
export { AiSettingsForm, type AiSettingsFormProps } from "./ai-settings-form";
export { useAiSettings } from "./use-ai-settings";

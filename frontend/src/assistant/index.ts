// Public surface of the AI assistant feature.
export { AiAssistantPanel } from "./ai-assistant-panel";
export { AiSettingsForm } from "./ai-settings-form";
export { useAiSettings } from "./use-ai-settings";

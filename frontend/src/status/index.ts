// The server status feature: the side panel of a terminal workspace.
export { ServerStatusPanel, type ServerStatusPanelProps } from "./server-status-panel";

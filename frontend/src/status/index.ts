// The server status feature: the side panel of a terminal workspace.
export { ServerStatusPanel } from "./server-status-panel";

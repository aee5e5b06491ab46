// Public surface of the connections feature: the sidebar, the folder view and their dialogs.
export { ConnectionSidebar, type ConnectionSidebarProps } from "./connection-sidebar";
export { FolderView } from "./folder-view";
export { ConnectionEditor } from "./connection-editor";
export { FolderDialog } from "./folder-dialog";
export type { ConnectionDraft } from "./connection-editor-model";
export { SshCommandParser, type QuickConnectTarget } from "./ssh-command-parser";
export { recentConnections, resolveFolderColor, toneOf } from "./connection-display";

// Public surface of the remote-files feature.
export { FilePanel, type FilePanelProps } from "./file-panel";
export { useDirectoryFollowing, type DirectoryFollowing } from "./use-directory-following";
export {
    emptyFollowState,
    followSwitchedOn,
    recordOsc7Report,
    trackTypedInput,
    type DirectoryFollowState,
} from "./directory-following";

// Public surface of the remote-files feature.
export { FilePanel } from "./file-panel";
export { useDirectoryFollowing } from "./use-directory-following";

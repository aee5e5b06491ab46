// Public surface of the settings feature.
export { SettingsModal, type SettingsTab } from "./settings-modal";
export { ThemeQuickMenu } from "./theme-quick-menu";
export {
    BackgroundImageDownscaler,
    type BackgroundControls,
    chooseBackgroundImage,
    isShowableImageDataUrl,
    mergeBackgroundOptions,
} from "./background-image";

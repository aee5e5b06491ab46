// Public surface of the settings feature.
export { SettingsModal, type SettingsTab } from "./settings-modal";
export { ThemeQuickMenu } from "./theme-quick-menu";
export {
    BackgroundImageDownscaler,
    chooseBackgroundImage,
    isShowableImageDataUrl,
    mergeBackgroundOptions,
} from "./background-image";

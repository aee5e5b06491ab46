// Public surface of the settings feature.
export { SettingsModal, SETTINGS_TABS, type SettingsModalProps, type SettingsTab } from "./settings-modal";
export { ThemeQuickMenu, type ThemeQuickMenuProps } from "./theme-quick-menu";
export {
    BackgroundImageDownscaler,
    type BackgroundControls,
    chooseBackgroundImage,
    isShowableImageDataUrl,
    mergeBackgroundOptions,
} from "./background-image";

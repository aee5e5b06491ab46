// The appearance state that AppRoot holds: theme, window-icon face, background image and its
// options. Each is applied and stored at start and after every change.
import { useCallback, useEffect, useRef, useState } from "react";
import {
    errorText,
    pickBackgroundImage,
    readBackgroundImage,
    type AppIconMood,
} from "../bridge/command-client";
import {
    frontEndStore,
    type AppBackgroundImage,
    type AppBackgroundOptions,
    type AppTheme,
} from "../preferences/front-end-store";
import {
    BackgroundImageDownscaler,
    chooseBackgroundImage,
    mergeBackgroundOptions,
    type BackgroundControls,
} from "../settings";
import { applyAppIcon, applyTheme } from "./appearance";
import type { Notify } from "../common/toasts";

export interface Appearance extends BackgroundControls {
    theme: AppTheme;
    setTheme: (theme: AppTheme) => void;
    appIcon: AppIconMood;
    setAppIcon: (mood: AppIconMood) => void;
}

export function useAppearance(notify: Notify): Appearance {
    const store = frontEndStore();
    const [theme, setTheme] = useState<AppTheme>(() => store.readTheme());
    const [appIcon, setAppIcon] = useState<AppIconMood>(() => store.readAppIcon());
    const [initial] = useState(() => store.readBackground());
    const [background, setBackground] = useState<AppBackgroundImage | null>(initial.image);
    const [backgroundOptions, setBackgroundOptions] = useState<AppBackgroundOptions>(initial.options);
    const [backgroundBusy, setBackgroundBusy] = useState(false);
    const busy = useRef(false);
    const optionsRef = useRef(backgroundOptions);

    useEffect(() => applyTheme(theme), [theme]);
    useEffect(() => applyAppIcon(appIcon), [appIcon]);
    useEffect(() => {
        store.writeBackgroundOptions(initial.options);
    }, [store, initial]);

    const onChooseBackground = useCallback(async () => {
        if (busy.current) return;
        busy.current = true;
        setBackgroundBusy(true);
        try {
            const image = await chooseBackgroundImage({
                pick: pickBackgroundImage,
                read: readBackgroundImage,
                downscale: (dataUrl) => BackgroundImageDownscaler(dataUrl),
                store: (next) => store.writeBackgroundImage(next),
            });
            if (image) {
                setBackground(image);
                notify(`已设置全局背景：${image.fileName}`, "success");
            }
        } catch (error) {
            notify(`选择背景图片失败：${errorText(error)}`, "error");
        } finally {
            busy.current = false;
            setBackgroundBusy(false);
        }
    }, [notify, store]);

    const onClearBackground = useCallback(() => {
        store.removeBackgroundImage();
        setBackground(null);
        notify("已移除全局背景图片", "info");
    }, [notify, store]);

    const onUpdateBackgroundOptions = useCallback((change: Partial<AppBackgroundOptions>) => {
        const next = mergeBackgroundOptions(optionsRef.current, change);
        optionsRef.current = next;
        store.writeBackgroundOptions(next);
        setBackgroundOptions(next);
    }, [store]);

    return {
        theme,
        setTheme,
        appIcon,
        setAppIcon,
        background,
        backgroundOptions,
        backgroundBusy,
        onChooseBackground: () => void onChooseBackground(),
        onClearBackground,
        onUpdateBackgroundOptions,
    };
}

// The host's AI settings: loaded once at start, replaced only by a successful save.
import { useCallback, useEffect, useRef, useState } from "react";
import {
    errorText,
    getAiSettings,
    saveAiSettings,
    type AiSettingsInput,
    type AiSettingsView,
} from "../bridge/command-client";

type Notify = (message: string, tone: "success" | "error" | "info") => void;

export function useAiSettings(notify: Notify) {
    const [settings, setSettings] = useState<AiSettingsView | null>(null);
    const [busy, setBusy] = useState(false);
    const mounted = useRef(true);

    useEffect(() => {
        mounted.current = true;
        getAiSettings().then(
            (view) => {
                if (mounted.current) setSettings(view);
            },
            (error) => {
                if (mounted.current) notify(`加载 AI 设置失败：${errorText(error)}`, "error");
            },
        );
        return () => {
            mounted.current = false;
        };
    }, [notify]);

    const save = useCallback(
        async (input: AiSettingsInput): Promise<boolean> => {
            setBusy(true);
            try {
                const view = await saveAiSettings(input);
                if (mounted.current) setSettings(view);
                notify("AI 设置已保存", "success");
                return true;
            } catch (error) {
                notify(`保存 AI 设置失败：${errorText(error)}`, "error");
                return false;
            } finally {
                if (mounted.current) setBusy(false);
            }
        },
        [notify],
    );

    return { settings, busy, save };
}

// One password field of the backup dialog: its label, the input, the optional eye button that
// shows the text, and the hint below.
import type { ReactNode } from "react";
import { Eye, EyeOff } from "lucide-react";

const MAX_PASSWORD = 256;

export interface BackupPasswordFieldProps {
    label: string;
    value: string;
    placeholder: string;
    autoComplete: "new-password" | "current-password";
    disabled: boolean;
    shown: boolean;
    /** Without it the field has no eye button (it follows another field's). */
    onToggleShown?: () => void;
    onChange: (value: string) => void;
    hint: ReactNode;
    testId: string;
    eyeTestId?: string;
    hintTestId?: string;
}

export function BackupPasswordField(props: BackupPasswordFieldProps) {
    const input = (
        <input
            type={props.shown ? "text" : "password"}
            value={props.value}
            maxLength={MAX_PASSWORD}
            placeholder={props.placeholder}
            autoComplete={props.autoComplete}
            disabled={props.disabled}
            onChange={(event) => props.onChange(event.target.value)}
            data-testid={props.testId}
        />
    );
    const eyeLabel = props.shown ? "隐藏备份密码" : "显示备份密码";
    return (
        <label className="field">
            <span className="field-label">{props.label}</span>
            {props.onToggleShown ? (
                <div className="backup-password">
                    {input}
                    <button
                        type="button"
                        className="icon-button backup-eye"
                        title={eyeLabel}
                        aria-label={eyeLabel}
                        onClick={props.onToggleShown}
                        data-testid={props.eyeTestId}
                    >
                        {props.shown ? <EyeOff size={15} /> : <Eye size={15} />}
                    </button>
                </div>
            ) : (
                input
            )}
            <span className="field-hint" data-testid={props.hintTestId}>
                {props.hint}
            </span>
        </label>
    );
}

// FIXME: a stand-in until the settings dialog shows BackupSettingsTab on its "backup" tab.
import type { ReactNode } from "react";
import { BACKUP_TAB_SUBTITLE, BACKUP_TAB_TITLE } from "../backup";
import { ModalFrame } from "../dialogs/modal-frame";

export function BackupSettingsStandIn(props: { onClose: () => void; children: ReactNode }) {
    return (
        <ModalFrame
            titleId="backup-settings-title"
            title={BACKUP_TAB_TITLE}
            subtitle={BACKUP_TAB_SUBTITLE}
            busy={false}
            onClose={props.onClose}
            testId="settings-dialog"
        >
            <div className="modal-body">{props.children}</div>
        </ModalFrame>
    );
}

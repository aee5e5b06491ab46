/*
 * Opens a channel and starts a subsystem on it by driving two non-blocking libssh calls to their
 * end, one after the other. Each failure becomes the caller's text for that step, filled with a
 * cause.
 */
#include "ssh/subsystem_channel.h"

#include "base/format.h"

namespace vaxel {

Result<SshChannel> open_subsystem_channel(ssh_session session, const char *subsystem,
                                          std::chrono::milliseconds each_limit,
                                          const SubsystemTexts &texts, const CancelSignal &cancel) {
    SshChannel channel(ssh_channel_new(session));
    if (!channel.get())
        return error(vaxel::fill(texts.open_failed, ssh_get_error(session)));
    // The lambdas use the bare handle; `channel` stays the owner and frees it on each early
    // return.
    ssh_channel raw = channel.get();
    std::optional<int> rc = drive_ssh_call(
        session, [raw] { return ssh_channel_open_session(raw); }, SSH_AGAIN,
        deadline_after(each_limit), cancel);
    if (!rc)
        return error(vaxel::fill(texts.open_failed, texts.timed_out));
    if (*rc != SSH_OK)
        return error(vaxel::fill(texts.open_failed, ssh_get_error(session)));
    // A fresh deadline, so with a limit of 5 s the two steps together may take up to 10 s.
    rc = drive_ssh_call(
        session, [raw, subsystem] { return ssh_channel_request_subsystem(raw, subsystem); },
        SSH_AGAIN, deadline_after(each_limit), cancel);
    if (!rc)
        return error(vaxel::fill(texts.request_failed, texts.timed_out));
    if (*rc != SSH_OK)
        return error(vaxel::fill(texts.request_failed, ssh_get_error(session)));
    return channel; // on a failure the channel closes as it is dropped
}

} // namespace vaxel

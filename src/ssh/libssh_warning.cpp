#include "ssh/libssh_warning.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

namespace vaxel {

namespace {

thread_local std::string t_last_warning;

void remember_warning(int priority, const char *, const char *buffer, void *) {
    if (priority <= SSH_LOG_WARN && buffer)
        t_last_warning = buffer;
}

} // namespace

// libssh's log callback and level are its thread's own, so each scope sets and restores them
// on its thread.
LibsshWarningScope::LibsshWarningScope()
    : m_previous(ssh_get_log_callback()), m_previous_level(ssh_get_log_level()) {
    t_last_warning.clear();
    ssh_set_log_callback(remember_warning);
    ssh_set_log_level(SSH_LOG_WARN);
}

LibsshWarningScope::~LibsshWarningScope() {
    ssh_set_log_level(m_previous_level);
    ssh_set_log_callback(m_previous);
}

std::string LibsshWarningScope::last() const {
    return t_last_warning;
}

} // namespace vaxel

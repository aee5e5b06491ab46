// libssh tells why a key could not be read or written only through its log. While a scope
// lives, the warnings that libssh logs on its thread are kept; the last one is the reason.
#pragma once

#include <libssh/callbacks.h>

#include <string>

namespace vaxel {

class LibsshWarningScope {
public:
    LibsshWarningScope();
    ~LibsshWarningScope();
    LibsshWarningScope(const LibsshWarningScope &) = delete;
    LibsshWarningScope &operator=(const LibsshWarningScope &) = delete;

    // The last warning of this thread since the scope began; empty when there was none.
    std::string last() const;

private:
    ssh_logging_callback m_previous;
    int m_previous_level;
};

} // namespace vaxel

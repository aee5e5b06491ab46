// An in-memory secret store for tests and the harness's --memory-secrets.
#pragma once

#include "state/secret_store.h"

#include <map>
#include <mutex>

namespace vaxel {

// Keeps secrets in a map that lives only as long as the object and is not written to disk.
// Reading, writing and removing all turn scope and kind into one key, and hold the same mutex
// while they touch the map, so calls from several threads take turns.
class MemorySecretStore final : public SecretStore {
public:
    Result<std::optional<std::string>> read(std::string_view scope,
                                            std::string_view kind) override {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(account(scope, kind));
        // An absent entry is a successful read with an empty optional, not an error.
        if (it == m_entries.end())
            return std::optional<std::string>{};
        return std::optional<std::string>(it->second);
    }
    Result<void> write(std::string_view scope, std::string_view kind,
                       std::string_view secret) override {
        std::lock_guard lock(m_mutex);
        m_entries[account(scope, kind)] = std::string(secret);
        return {};
    }
    void remove(std::string_view scope, std::string_view kind) override {
        std::lock_guard lock(m_mutex);
        // Removing an entry that does not exist changes nothing.
        m_entries.erase(account(scope, kind));
    }

private:
    static std::string account(std::string_view scope, std::string_view kind) {
        std::string out(scope);
        out.push_back(':');
        out.append(kind);
        return out;
    }
    std::mutex m_mutex;
    std::map<std::string, std::string> m_entries;
};

} // namespace vaxel

// A harness process on a throw-away data folder (config, data and home under one temporary
// root), the keyring fixture's Secret Service, and an independent reader and writer of backup
// files (backup_peer.py: Python's PBKDF2 and the system's libcrypto for AES-256-GCM).
#pragma once

#include "harness/harness_client.h"
#include "support/harness_calls.h"
#include "support/keyring.h"
#include "support/temp_dir.h"
#include "support/unique.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace vaxel::testing_harness {

namespace fs = std::filesystem;
using test_support::clear_keyring_secret;
using test_support::fails;
using test_support::finish;
using test_support::keyring_secret;
using test_support::ok;
using test_support::read_bytes;
using test_support::unique_suffix;
using test_support::write_bytes;

// Only the start of the message: the system's own reason follows the colon, so compare it as a
// prefix.
inline const std::string k_store_unreachable = "无法访问系统凭据存储：";
inline const std::string k_tag_mismatch = "备份密码错误，或者备份文件已损坏 / 被篡改";

// The payload of a backup file as the independent reader opens it; nullopt when its tag check
// fails.
inline std::optional<std::string> peer_open(const fs::path &file, const std::string &password) {
    // A non-zero exit must come from the tag check. Any other error text, such as a Python
    // traceback, fails the test here, though the caller still gets nullopt.
    RunResult r = run_program({"python3", VAXEL_BACKUP_PEER, "open", file.string(), password});
    EXPECT_FALSE(r.exit.killed);
    if (r.exit.status != 0) {
        EXPECT_EQ(r.err, "tag check failed\n");
        return std::nullopt;
    }
    return r.out;
}

// Seals a payload text with the independent writer.
inline void peer_seal(const std::string &payload, const std::string &password, const fs::path &file,
                      int iterations = 100000) {
    // The payload goes through a side file next to the target, removed before the exit status is
    // checked so that a failed run leaves none behind. The assertion ends only this helper; the
    // calling test runs on. The default of 100000 iterations is the lowest count the app accepts.
    fs::path plain = file.string() + ".payload";
    write_bytes(plain, payload);
    RunResult r = run_program({"python3", VAXEL_BACKUP_PEER, "seal", plain.string(), password,
                               file.string(), std::to_string(iterations)});
    fs::remove(plain);
    ASSERT_EQ(r.exit.status, 0) << r.err;
}

// A file replaced by a rename gets another inode, so equal numbers before and after mean it was
// not replaced. A missing file gives 0, and two missing files would compare equal, so callers need
// the file to exist.
inline ino_t inode_of(const fs::path &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_ino;
}

class BackupHarness : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_root.empty());
        fs::create_directories(m_root / "home");
        use_profile("config");
    }

    // Switches to another data folder under the root (a "fresh installation").
    void use_profile(const std::string &name) {
        // Only the paths change. A harness that is already running keeps the folders it was
        // started with, so call this before start(). The data home and the home folder stay shared
        // by all profiles.
        m_config = m_root / name;
        m_dir = m_config / "vod.ezuvodez.avoriru";
    }
    fs::path data_home() const { return m_root / "data"; }
    fs::path default_backup_root() const {
        return data_home() / "vod.ezuvodez.avoriru" / "Backups";
    }

    std::unique_ptr<HarnessClient> start(SpawnOptions options = {}) {
        // These three replace whatever the caller put in the options; other variables, such as the
        // bus address, pass through.
        options.env["XDG_CONFIG_HOME"] = m_config.string();
        options.env["XDG_DATA_HOME"] = data_home().string();
        options.env["HOME"] = (m_root / "home").string();
        return std::make_unique<HarnessClient>(std::move(options));
    }
    static SpawnOptions without_secret_service(const fs::path &root) {
        SpawnOptions no_bus;
        // Nothing creates a socket at this path, so connecting to the session bus fails in the
        // harness while the test process keeps its own bus.
        no_bus.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (root / "no-bus").string();
        return no_bus;
    }
    static constexpr milliseconds k_slow = test_support::k_call_deadline;

    std::optional<std::string> data_file(const std::string &name) const {
        return read_bytes(m_dir / name);
    }
    void put_data_file(const std::string &name, const std::string &bytes) {
        write_bytes(m_dir / name, bytes);
    }

    test_support::TempDir m_temp{"vaxel-backup"};
    // Depends on m_temp being declared, and so initialised, first.
    fs::path m_root = m_temp.path();
    fs::path m_config;
    fs::path m_dir;
};

inline Json password_connection(const std::string &id, const std::string &password) {
    return Json{{"input",
                 {{"id", id},
                  {"name", "p " + id},
                  {"host", "h.example"},
                  {"port", 22},
                  {"username", "u"},
                  {"authType", "password"},
                  {"password", password}}}};
}

inline Json key_connection(const std::string &id, const std::optional<std::string> &phrase) {
    Json in{{"id", id},        {"name", "k " + id}, {"host", "k.example"},   {"port", 2222},
            {"username", "u"}, {"authType", "key"}, {"keyPath", "~/.ssh/id"}};
    // Without a phrase the key is left out altogether rather than sent as null.
    if (phrase)
        in["passphrase"] = *phrase;
    return Json{{"input", in}};
}

} // namespace vaxel::testing_harness

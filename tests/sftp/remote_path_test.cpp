// The remote path rules, the listing's order and the base64 size check, without a server.
#include "base/text.h"
#include "sftp/remote_path.h"
#include "sftp/sftp_commands.h"

#include <gtest/gtest.h>

namespace vaxel {
namespace {

TEST(RemotePath, EntryNames) {
    struct Case {
        std::string name;
        bool valid;
    };
    // A name is judged as one path component. The dot names are refused by exact match, so "..."
    // passes. The NUL case is built with a length of 3, because a bare literal would end at "a"
    // and be valid.
    std::vector<Case> cases = {
        {" x", true},    {"...", true},
        {"a.b", true},   {"名字", true},
        {"", false},     {".", false},
        {"..", false},   {"a/b", false},
        {"a\\b", false}, {std::string("a\0b", 3), false},
        {"/", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_valid_entry_name(c.name), c.valid);
    }
}

TEST(RemotePath, ParentAndJoin) {
    struct Case {
        std::string path;
        std::optional<std::string> parent;
    };
    // Trailing slashes go first, then the last component: "/var/log//" becomes "/var/log", then
    // "/var", while "a//b" loses one slash and leaves "a/". An empty path or one of slashes alone
    // has no parent.
    std::vector<Case> cases = {
        {"", std::nullopt}, {"/", std::nullopt},      {"///", std::nullopt},
        {"/home", "/"},     {"/home/user/", "/home"}, {"a//b", "a/"},
        {"docs", "."},      {"/var/log//", "/var"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(parent_remote_path(c.path), c.parent);
    }
    EXPECT_EQ(join_remote_path("/", "a"), "/a");
    EXPECT_EQ(join_remote_path("/tmp/", "a"), "/tmp/a");
    EXPECT_EQ(join_remote_path("", "a"), "/a");
    EXPECT_EQ(join_remote_path(".", "x"), "./x");
    EXPECT_EQ(last_remote_component("/var/log/syslog"), "syslog");
    EXPECT_EQ(last_remote_component("dir/"), "dir");
    EXPECT_EQ(last_remote_component("plain"), "plain");
}

TEST(RemotePath, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(to_valid_utf8("ok"), "ok");
    // The literal is split because a following "b" would be read as another digit of the hex
    // escape.
    EXPECT_EQ(to_valid_utf8("a\xff"
                            "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A cut-off three-byte character gives one U+FFFD per byte, so two bytes become two marks.
    EXPECT_EQ(to_valid_utf8("\xE4\xB8"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(to_valid_utf8("\xE4\xB8\xAD"), "\xE4\xB8\xAD");
}

FolderEntry entry(std::string name, std::optional<std::uint32_t> mode) {
    FolderEntry e;
    e.name = std::move(name);
    e.permissions = mode;
    return e;
}

TEST(Listing, FoldersFirstThenLowerCasedNamesInStableOrder) {
    // The modes carry the file type above the permission bits: 0040755 is a folder, 0120777 a
    // link, 0100644 a plain file.
    std::vector<FolderEntry> entries = {
        entry("B", 0100644), entry("a", 0100644),       entry("z", 0040755),
        entry("Y", 0040755), entry("link", 0120777),    entry("bare", std::nullopt),
        entry("b", 0100600), entry("bad\xff", 0100644),
    };
    entries[1].size = 42;
    entries[1].mtime = 7;
    Json listed = listing_entries_json("/tmp/", entries);
    std::vector<std::string> names;
    for (const auto &e : listed)
        names.push_back(e["name"]);
    // "B" and "b" tie once lower-cased and keep their input order. The link sorts among the files.
    EXPECT_EQ(names, (std::vector<std::string>{"Y", "z", "a", "B", "b", "bad\xEF\xBF\xBD", "bare",
                                               "link"}));
    EXPECT_EQ(listed[2]["path"], "/tmp/a");
    EXPECT_EQ(listed[2]["size"], 42);
    // Seconds become milliseconds, so 7 gives 7000.
    EXPECT_EQ(listed[2]["modifiedAt"], 7000);
    EXPECT_EQ(listed[2]["permissions"], 0644);
    EXPECT_EQ(listed[5]["path"], "/tmp/bad\xEF\xBF\xBD");
    // An unknown mode is null, so it cannot be mistaken for mode 0.
    EXPECT_EQ(listed[6]["permissions"], nullptr);
    EXPECT_EQ(listed[6]["isDir"], false);
    EXPECT_EQ(listed[7]["isSymlink"], true);
    EXPECT_EQ(listed[7]["isDir"], false);
}

TEST(UploadBytes, SizeFollowsFromTheTextLength) {
    // Four characters carry three bytes, less one per "=": "QQ==" gives 4 / 4 * 3 - 2 = 1. A
    // length that is not a multiple of 4 has no size.
    EXPECT_EQ(base64_decoded_size(""), 0u);
    EXPECT_EQ(base64_decoded_size("QQ=="), 1u);
    EXPECT_EQ(base64_decoded_size("QUI="), 2u);
    EXPECT_EQ(base64_decoded_size("QUJD"), 3u);
    EXPECT_EQ(base64_decoded_size("QQ"), std::nullopt);
}

} // namespace
} // namespace vaxel

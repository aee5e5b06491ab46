// Automatic backups through the harness: the settings file, the machine key in the keyring,
// dated runs, retention under a root that also holds the user's own things, and restores.
#include "backup/backup_fixture.h"

#include <regex>

namespace vaxel::testing_harness {
namespace {

const std::string k_key_account = "vaxel-ssh-auto-backup:system-key";

// The directory is Json rather than a string so that a test can pass null, which stands for the
// default folder.
Json settings_input(bool enabled, Json directory, int retention) {
    return Json{
        {"input", {{"enabled", enabled}, {"directory", directory}, {"retentionDays", retention}}}};
}

// A null reason is left out altogether; a blank one, as "  ", is still sent, and the two are
// separate cases for the log line.
Json run_args(const std::string &day, const std::string &cutoff, Json reason = nullptr) {
    Json args{{"day", day}, {"cutoffDay", cutoff}};
    if (!reason.is_null())
        args["reason"] = reason;
    return args;
}

// The day appears both here and in the folder around the file, as in
// 2026-06-01/vaxel-ssh-2026-06-01.vaxelbackup, and retention looks at both.
std::string backup_name(const std::string &day) {
    return "vaxel-ssh-" + day + ".vaxelbackup";
}

class AutoBackup : public BackupHarness {
protected:
    fs::path settings_path() const { return m_dir / "backup-settings.json"; }
};

TEST_F(AutoBackup, SettingsDefaultsClampingAndUpdates) {
    auto h = start();
    Json defaults = ok(*h, "get_auto_backup_settings");
    // Compares the whole object, so a field that is added or lost fails here too.
    EXPECT_EQ(defaults, (Json{{"enabled", true},
                              {"directory", default_backup_root().string()},
                              {"defaultDirectory", default_backup_root().string()},
                              {"usesDefaultDirectory", true},
                              {"retentionDays", 7},
                              {"lastBackupAt", nullptr},
                              {"lastBackupDay", nullptr},
                              {"lastBackupPath", nullptr}}));
    EXPECT_FALSE(fs::exists(settings_path()));
    EXPECT_FALSE(fs::exists(default_backup_root())) << "resolving the folder does not create it";

    struct Stored {
        std::string text;
        std::string field; // the field to look at, or empty for "the error text starts with"
        Json value;
    };
    // Reading is milder than updating: a stored 0 is raised to 1 and 1000 lowered to 365, while
    // the update below refuses 0 and 366. A stored -1 is not clamped but fails as a parse error,
    // like the wrong type and the repeated field. A blank directory counts as the default one.
    const Stored stored[] = {
        {"{}", "retentionDays", 7},
        {" \n ", "enabled", true},
        {R"({"retentionDays": 0})", "retentionDays", 1},
        {R"({"retentionDays": 1000, "future": [1]})", "retentionDays", 365},
        {R"({"enabled": false, "directory": "  "})", "usesDefaultDirectory", true},
        {R"({"enabled": "yes"})", "", "无法解析自动备份设置："},
        {R"({"retentionDays": -1})", "", "无法解析自动备份设置："},
        {"{", "", "无法解析自动备份设置："},
        {R"({"enabled": true, "enabled": false})", "", "无法解析自动备份设置："},
    };
    for (const auto &c : stored) {
        SCOPED_TRACE(c.text);
        write_bytes(settings_path(), c.text);
        Answer a = h->call("get_auto_backup_settings");
        if (c.field.empty()) {
            ASSERT_FALSE(a.ok);
            // rfind with position 0 can match only at the start, so this is a test for a prefix.
            EXPECT_EQ(a.error.rfind(c.value.get<std::string>(), 0), 0u) << a.error;
        } else {
            ASSERT_TRUE(a.ok) << a.error;
            EXPECT_EQ(a.value[c.field], c.value);
        }
        // A clamped value is not written back, and a broken file is left for the user to mend.
        EXPECT_EQ(read_bytes(settings_path()), c.text) << "reading never rewrites";
    }

    // Holds nothing but the record of the last run, so the updates below must carry over fields
    // that their input does not mention.
    write_bytes(settings_path(),
                R"({"lastBackupAt": 5, "lastBackupDay": "2026-01-01", "lastBackupPath": "/p"})");
    // Two levels that do not exist yet, so accepting this folder means creating its parent as
    // well.
    fs::path custom = m_root / "custom" / "deeper";
    struct Update {
        Json args;
        std::string text; // empty: accepted
    };
    // The order matters: the refused updates come first, then one that sets the custom folder with
    // blanks around it, then one whose blank directory returns to the default. The length 8 is
    // given because the literal holds a NUL: six characters of "/tmp/a", the NUL and "b". A path
    // below /dev/null fails for any user, since /dev/null is not a folder.
    const Update updates[] = {
        {settings_input(true, nullptr, 0), "备份保留天数必须在 1 到 365 之间"},
        {settings_input(true, nullptr, 366), "备份保留天数必须在 1 到 365 之间"},
        {settings_input(true, "relative/dir", 7), "自定义备份目录必须使用绝对路径"},
        {settings_input(true, "~/dir", 7), "自定义备份目录必须使用绝对路径"},
        {settings_input(true, "/dev/null/x", 7),
         "无法创建或访问备份目录 /dev/null/x：Not a directory"},
        {settings_input(true, std::string("/tmp/a\0b", 8), 7),
         "无法创建或访问备份目录 " + std::string("/tmp/a\0b", 8) +
             "：the path holds a NUL character"},
        {Json{{"input", {{"enabled", true}}}},
         "invalid args `input` for command `update_auto_backup_settings`: missing field "
         "`retentionDays`"},
        {settings_input(false, " " + custom.string() + " ", 1), ""},
        {settings_input(true, "  ", 365), ""},
    };
    for (const auto &u : updates) {
        SCOPED_TRACE(u.args.dump());
        Answer a = h->call("update_auto_backup_settings", u.args);
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(a.ok, u.text.empty()) << a.error;
        if (!u.text.empty()) {
            EXPECT_EQ(a.error, u.text);
        }
    }
    // The folder stays although the last update went back to the default: changing the setting
    // does not remove the old place.
    EXPECT_TRUE(fs::is_directory(custom)) << "made by the accepted update";
    Json view = ok(*h, "get_auto_backup_settings");
    EXPECT_EQ(view["usesDefaultDirectory"], true);
    EXPECT_EQ(view["retentionDays"], 365);
    EXPECT_EQ(view["lastBackupAt"], 5);
    EXPECT_EQ(view["lastBackupDay"], "2026-01-01");
    EXPECT_EQ(view["lastBackupPath"], "/p");
    // The blank directory is stored as null, not as the default path, so the file does not pin
    // where the default lies.
    EXPECT_EQ(read_bytes(settings_path()),
              "{\n  \"enabled\": true,\n  \"directory\": null,\n  \"retentionDays\": 365,\n"
              "  \"lastBackupAt\": 5,\n  \"lastBackupDay\": \"2026-01-01\",\n"
              "  \"lastBackupPath\": \"/p\"\n}");
    Json custom_view =
        ok(*h, "update_auto_backup_settings", settings_input(true, custom.string(), 3));
    EXPECT_EQ(custom_view["directory"], custom.string());
    EXPECT_EQ(custom_view["usesDefaultDirectory"], false);
    EXPECT_EQ(finish(*h), "");
}

TEST_F(AutoBackup, RunsWriteOneDatedFileUnderTheMachineKey) {
    // Passwords go to a keyring that outlives the test's folder, so the ids need a part of their
    // own for each run.
    const std::string s = unique_suffix();
    auto h = start();
    ok(*h, "save_connection", password_connection("auto-" + s, "auto secret"));
    struct BadDay {
        std::string day, cutoff;
    };
    // The form is fixed at four, two and two ASCII digits with hyphens, with months 01 to 12 and
    // days 01 to 31. One digit too few, slashes, a blank at the end or full-width digits are
    // refused, and the cutoff is held to the same form as the day.
    const BadDay bad_days[] = {{"2026-13-01", "2026-01-01"},  {"2026-00-10", "2026-01-01"},
                               {"2026-01-00", "2026-01-01"},  {"2026-01-32", "2026-01-01"},
                               {"2026-1-01", "2026-01-01"},   {"2026-01-01", "2026/01/01"},
                               {"2026-01-01 ", "2026-01-01"}, {"２０２６-01-01", "2026-01-01"}};
    for (const auto &b : bad_days) {
        SCOPED_TRACE(b.day + " " + b.cutoff);
        EXPECT_EQ(fails(*h, "run_auto_backup", run_args(b.day, b.cutoff)), "自动备份日期格式无效");
    }
    // The dates are checked before anything touches the disk, so eight refused runs leave not even
    // the root.
    EXPECT_FALSE(fs::exists(default_backup_root()));

    const std::string day = "2027-02-31"; // the 31st of February is a day text like any other
    Json first = ok(*h, "run_auto_backup", run_args(day, "2027-02-25", "scheduled"));
    fs::path file = default_backup_root() / day / backup_name(day);
    EXPECT_EQ(first["day"], day);
    EXPECT_EQ(first["path"], file.string());
    EXPECT_EQ(first["connectionCount"], 1);
    EXPECT_EQ(first["secretCount"], 1);
    EXPECT_EQ(first["removedDirectoryCount"], 0);
    auto key = keyring_secret(k_key_account);
    ASSERT_TRUE(key);
    // 43 base64 characters and one "=" decode to 32 bytes: 44 / 4 * 3 = 33, less one for the
    // padding.
    EXPECT_TRUE(std::regex_match(*key, std::regex("[A-Za-z0-9+/]{43}="))) << *key;
    // The text in the keyring is itself what opens the file, and the payload inside carries the
    // password readable.
    auto payload = peer_open(file, *key);
    ASSERT_TRUE(payload);
    EXPECT_EQ(Json::parse(*payload)["connections"][0]["password"], "auto secret");
    Json settings = ok(*h, "get_auto_backup_settings");
    // The run's own answer and the stored record must hold the same time, not two readings of the
    // clock.
    EXPECT_EQ(settings["lastBackupAt"], first["createdAt"]);
    EXPECT_EQ(settings["lastBackupDay"], day);
    EXPECT_EQ(settings["lastBackupPath"], file.string());

    // A second run the same day replaces the file with the later state, under the same key;
    // a cutoff after the day is taken as the day, so the new file stays.
    ok(*h, "save_connection", password_connection("auto2-" + s, "second"));
    // Taken literally, the cutoff 2027-03-09 lies after 2027-02-31 and would remove the file just
    // written.
    Json second = ok(*h, "run_auto_backup", run_args(day, "2027-03-09", "  "));
    EXPECT_EQ(second["connectionCount"], 2);
    EXPECT_EQ(second["removedDirectoryCount"], 0);
    // A new key on the second run would make the backups of earlier days impossible to open.
    EXPECT_EQ(keyring_secret(k_key_account), key);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Json::parse(*peer_open(file, *key))["connections"].size(), 2u);
    ok(*h, "run_auto_backup", run_args(day, day));
    std::vector<std::string> names;
    // Lists whatever lies under the root, so a temporary file left over from a replacement would
    // show up as an extra name.
    for (const auto &e : fs::recursive_directory_iterator(default_backup_root()))
        names.push_back(fs::relative(e.path(), default_backup_root()));
    // A directory iterator promises no order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{day, day + "/" + backup_name(day)}));

    ok(*h, "update_auto_backup_settings", settings_input(false, nullptr, 7));
    // Switching backups off stops a run whatever its reason; "manual" is no exception.
    EXPECT_EQ(fails(*h, "run_auto_backup", run_args(day, day, "manual")), "自动备份已关闭");
    ok(*h, "delete_connection", Json{{"id", "auto-" + s}});
    ok(*h, "delete_connection", Json{{"id", "auto2-" + s}});
    // Only the run with a reason that is not blank logged its line.
    EXPECT_EQ(finish(*h), "[vaxel-ssh] 自动备份已完成（scheduled）：" + file.string() + "\n");
}

TEST_F(AutoBackup, RetentionTouchesOnlyItsOwnFiles) {
    fs::path root = m_root / "my backups";
    fs::path outside = m_root / "outside";
    auto h = start();
    ok(*h, "update_auto_backup_settings", settings_input(true, root.string(), 7));
    // Days across a year boundary, made by runs of those days.
    for (const auto &day : {"2026-12-30", "2026-12-31", "2027-01-01", "2027-01-02"})
        ok(*h, "run_auto_backup", run_args(day, "2026-01-01"));
    // Bytes of a real backup, used for most of the decoys below, so that those are spared for
    // their name or place and not because their content looks wrong.
    std::string backup_text = *read_bytes(root / "2027-01-02" / backup_name("2027-01-02"));

    // The user's own things under the root.
    write_bytes(root / "2026-12-31" / "notes.txt", "mine");
    // The reverse case: folder and file are named just as a run would name them, but the content
    // is not a backup, so the name alone must not be enough to delete.
    write_bytes(root / "2026-12-29" / backup_name("2026-12-29"), "not a backup of ours");
    write_bytes(root / "2026-12-28-old" / backup_name("2026-12-28"), backup_text);
    write_bytes(root / "2026-12-27", backup_text); // a file named like a day
    write_bytes(outside / "2026-12-26" / backup_name("2026-12-26"), backup_text);
    // A day folder that is really a link. Following it would delete a file outside the root.
    fs::create_directory_symlink(outside / "2026-12-26", root / "2026-12-26");
    write_bytes(outside / "linked.vaxelbackup", backup_text);
    fs::create_directories(root / "2026-12-25");
    // Here the folder is real and the backup in it is the link; neither the link nor its target
    // may go.
    fs::create_symlink(outside / "linked.vaxelbackup",
                       root / "2026-12-25" / backup_name("2026-12-25"));
    fs::create_directories(root / "2026-12-24"); // a day folder without a backup
    write_bytes(root / "readme", "mine");

    // Across the month and year boundary: the cutoff 2027-01-01 removes 2026-12-30 and the
    // backup of 2026-12-31 (its folder stays, it holds the user's file).
    Json run = ok(*h, "run_auto_backup", run_args("2027-01-03", "2027-01-01", "daily-rollover"));
    // Days before the cutoff go and the cutoff itself stays. The count is 2 although the folder
    // 2026-12-31 remains: it goes up for the removed backup there too.
    EXPECT_EQ(run["removedDirectoryCount"], 2);
    EXPECT_FALSE(fs::exists(root / "2026-12-30"));
    EXPECT_TRUE(fs::is_directory(root / "2026-12-31"));
    EXPECT_FALSE(fs::exists(root / "2026-12-31" / backup_name("2026-12-31")));
    EXPECT_EQ(read_bytes(root / "2026-12-31" / "notes.txt"), "mine");
    EXPECT_EQ(read_bytes(root / "2026-12-29" / backup_name("2026-12-29")), "not a backup of ours");
    EXPECT_TRUE(fs::exists(root / "2026-12-28-old" / backup_name("2026-12-28")));
    EXPECT_EQ(read_bytes(root / "2026-12-27"), backup_text);
    EXPECT_TRUE(fs::is_symlink(root / "2026-12-26"));
    EXPECT_TRUE(fs::exists(outside / "2026-12-26" / backup_name("2026-12-26")));
    EXPECT_TRUE(fs::is_symlink(root / "2026-12-25" / backup_name("2026-12-25")));
    EXPECT_TRUE(fs::exists(outside / "linked.vaxelbackup"));
    // An old day folder without a backup is left alone even though it is empty.
    EXPECT_TRUE(fs::is_directory(root / "2026-12-24"));
    EXPECT_EQ(read_bytes(root / "readme"), "mine");

    // The listing: day folders with a backup file, newest first (a link to a folder counts,
    // since the listing only reads).
    Json list = ok(*h, "list_auto_backups");
    std::vector<std::string> days;
    for (const auto &e : list) {
        days.push_back(e["day"]);
        EXPECT_EQ(e["path"],
                  (root / e["day"].get<std::string>() / backup_name(e["day"].get<std::string>()))
                      .string());
        EXPECT_GT(e["modifiedAt"], 0);
    }
    EXPECT_EQ(days, (std::vector<std::string>{"2027-01-03", "2027-01-02", "2027-01-01",
                                              "2026-12-29", "2026-12-26", "2026-12-25"}));
    EXPECT_EQ(list[0]["sizeBytes"], fs::file_size(root / "2027-01-03" / backup_name("2027-01-03")));

    // A retention of one day (cutoff = day) across the month boundary keeps only today.
    Json last = ok(*h, "run_auto_backup", run_args("2027-02-01", "2027-02-01"));
    // The three days of January. The decoys of December are older still, and the count shows that
    // they are passed over again.
    EXPECT_EQ(last["removedDirectoryCount"], 3);
    for (const auto &day : {"2027-01-01", "2027-01-02", "2027-01-03"})
        EXPECT_FALSE(fs::exists(root / day)) << day;
    EXPECT_TRUE(fs::exists(root / "2027-02-01" / backup_name("2027-02-01")));
    EXPECT_EQ(finish(*h), "[vaxel-ssh] 自动备份已完成（daily-rollover）：" +
                              (root / "2027-01-03" / backup_name("2027-01-03")).string() + "\n");
}

TEST_F(AutoBackup, RestoreFromTheHistory) {
    const std::string s = unique_suffix();
    // Declared outside the blocks because the later profiles restore from this same file.
    fs::path file;
    {
        // The process ends with this block, before the profile is switched under it.
        auto h = start();
        ok(*h, "save_folder",
           Json{{"input", {{"id", "rf-" + s}, {"name", "Auto"}, {"color", "#123abc"}}}});
        Json in = password_connection("restore-" + s, "restore secret");
        in["input"]["folderId"] = "rf-" + s;
        ok(*h, "save_connection", in);
        file = ok(*h, "run_auto_backup", run_args("2026-06-01", "2026-05-26"))["path"]
                   .get<std::string>();
        EXPECT_EQ(finish(*h), "");
    }
    // With the password gone from the keyring, its return at the end of the next block can come
    // only from the import. The machine key is left in place, and that is why the fresh profile
    // can open the file.
    clear_keyring_secret("restore-" + s + ":password");
    use_profile("fresh");
    {
        auto h = start();
        Json result = ok(*h, "import_auto_backup", Json{{"path", file.string()}});
        EXPECT_EQ(result["importedConnections"], 1);
        EXPECT_EQ(result["importedFolders"], 1);
        EXPECT_EQ(result["importedSecrets"], 1);
        // The connection must come back inside its folder; counting both would not show a lost
        // link.
        EXPECT_EQ(ok(*h, "list_connections")[0]["folderId"], "rf-" + s);
        EXPECT_EQ(finish(*h), "");
    }
    EXPECT_EQ(keyring_secret("restore-" + s + ":password"), "restore secret");

    // Another computer (its own secret store): without a key the restore says so and makes
    // none; once a run there made its own key, the old file fails at the tag.
    use_profile("other computer");
    {
        SpawnOptions other;
        other.args = {"--memory-secrets"};
        auto h = start(other);
        // Asked twice because a first attempt that created a key would make the second one fail at
        // the tag, with a different text.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(fails(*h, "import_auto_backup", Json{{"path", file.string()}}),
                      "这台电脑还没有自动备份密钥，无法恢复自动备份");
        }
        // Listing needs no key, so the history is visible even where it cannot be restored.
        EXPECT_EQ(ok(*h, "list_auto_backups").size(), 1u);
        // The cutoff is before 2026-06-01, so the old file survives this run and the next line can
        // still try it.
        Json run = ok(*h, "run_auto_backup", run_args("2026-06-02", "2026-05-01"));
        EXPECT_EQ(fails(*h, "import_auto_backup", Json{{"path", file.string()}}), k_tag_mismatch);
        // Its own backup restores on that computer.
        EXPECT_EQ(ok(*h, "import_auto_backup", Json{{"path", run["path"]}})["importedConnections"],
                  0);
        EXPECT_EQ(finish(*h), "");
    }
    clear_keyring_secret("restore-" + s + ":password");
}

TEST_F(AutoBackup, WithoutSecretServiceARunFailsAndWritesNoKey) {
    auto h = start(without_secret_service(m_root));
    // A missing root is an empty history and not an error, and listing works without the secret
    // service.
    EXPECT_EQ(ok(*h, "list_auto_backups"), Json::array()) << "no root yet";
    std::string text =
        fails(*h, "run_auto_backup", run_args("2026-03-01", "2026-02-23", "scheduled"));
    EXPECT_EQ(text.rfind(k_store_unreachable, 0), 0u) << text;
    // The path does not exist, yet the answer is about the secret store: the key is fetched before
    // the file is opened.
    text = fails(*h, "import_auto_backup", Json{{"path", "/nowhere"}});
    EXPECT_EQ(text.rfind(k_store_unreachable, 0), 0u) << text;
    EXPECT_EQ(ok(*h, "get_auto_backup_settings")["lastBackupDay"], nullptr);
    // The run had a reason that is not blank, but the log line belongs to finished runs.
    EXPECT_EQ(finish(*h), "");
    // No file anywhere holds a key instead: the day folder stays empty, the data folder has no
    // settings written.
    EXPECT_TRUE(fs::is_empty(default_backup_root() / "2026-03-01"));
    EXPECT_FALSE(fs::exists(m_dir / "backup-settings.json"));
}

} // namespace
} // namespace vaxel::testing_harness

// The writer of backup-settings.json in the process itself: a save can fail while the load
// before it passed, which no command can arrange from outside.
#include "autobackup/backup_settings.h"
#include "state/state_fixture.h"

namespace vaxel {
namespace {

class BackupSettingsFile : public StateTest {};

TEST_F(BackupSettingsFile, AFailedSaveGivesTheSystemsTextOnce) {
    ASSERT_TRUE(load_stored_backup_settings().has_value());
    std::filesystem::create_directories(file("backup-settings.json"));
    auto saved = save_stored_backup_settings(StoredBackupSettings{});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message, "无法保存自动备份设置：Is a directory");
}

} // namespace
} // namespace vaxel

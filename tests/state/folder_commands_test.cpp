/*
 * Runs the folder commands through the same fixture helpers and checks replies, stored text and
 * the effect on connections. Folders and connections live in separate files, yet deleting a folder
 * changes both, so the later tests follow `folderId` through the two lists and files, including
 * when the first write fails.
 */
#include "state_fixture.h"

namespace vaxel {
namespace {

using FolderCommands = StateTest;

// Wraps the fields in the `input` argument that `save_folder` expects.
Json folder(Json fields) {
    return Json{{"input", std::move(fields)}};
}

// The first three rows also carry a bad colour, which shows that the name is checked before the
// colour.
TEST_F(FolderCommands, SaveRefusesInCheckOrder) {
    ok("save_folder", folder({{"id", "f1"}, {"name", "ΟΔΟΣ"}}));
    struct Case {
        Json input;
        std::string text;
    };
    std::string forty(40 * 3, 'x');
    forty.clear();
    // Ends up with 41 characters of three bytes each, one over the limit. The limit counts
    // characters, not bytes: 40 of them, 120 bytes, are accepted in the next test.
    for (int i = 0; i < 41; ++i)
        forty += "文";
    // A colour has to match exactly: a known name in lower case without spaces, or "#" and six hex
    // digits. Five digits, seven digits and a "g" are each refused.
    const Case cases[] = {
        {{{"name", " \u3000 "}, {"color", "bad"}}, "请填写文件夹名称"},
        {{{"name", forty}, {"color", "bad"}}, "文件夹名称不能超过 40 个字符"},
        {{{"name", "a\tb"}, {"color", "bad"}}, "文件夹名称包含无效字符"},
        {{{"name", "a\u0085b"}}, "文件夹名称包含无效字符"},
        {{{"name", "a\u007fb"}}, "文件夹名称包含无效字符"},
        {{{"name", "x"}, {"color", "Mint"}}, "不支持的文件夹颜色"},
        {{{"name", "x"}, {"color", "#12345"}}, "不支持的文件夹颜色"},
        {{{"name", "x"}, {"color", "#1234567"}}, "不支持的文件夹颜色"},
        {{{"name", "x"}, {"color", "#12345g"}}, "不支持的文件夹颜色"},
        {{{"name", "x"}, {"color", " mint"}}, "不支持的文件夹颜色"},
        // Lower-cased with the final sigma, "ΟΔΟΣ" and "οδος" are one name.
        {{{"name", " οδος "}}, "已存在名为“οδος”的文件夹"},
        {{{"name", "ΟΔΟΣ"}, {"id", "other"}}, "已存在名为“ΟΔΟΣ”的文件夹"},
        {{{"color", "mint"}},
         "invalid args `input` for command `save_folder`: missing field `name`"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.dump());
        EXPECT_EQ(fails("save_folder", folder(c.input)), c.text);
    }
    // Only "f1" from the start of the test is left; no refused row was stored.
    EXPECT_EQ(ok("list_folders").size(), 1u);
}

TEST_F(FolderCommands, SaveAcceptsAndStoresAsReceived) {
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "文";
    // The name is trimmed before it is checked. Untrimmed it would have 42 characters and hold a
    // tab, and either would be refused.
    Json a = ok("save_folder", folder({{"name", "\t" + forty + " "}}));
    EXPECT_EQ(a["name"], forty);
    EXPECT_EQ(a["color"], "mint");
    // A null id counts as none, and the hex colour keeps its mixed case.
    Json b = ok("save_folder", folder({{"name", "B"}, {"color", "#A1b2C3"}, {"id", nullptr}}));
    EXPECT_EQ(b["color"], "#A1b2C3");
    // Renaming a folder to its own name in another case is allowed; createdAt stays.
    Json renamed = ok("save_folder", folder({{"id", b["id"]}, {"name", "b"}, {"color", "slate"}}));
    EXPECT_EQ(renamed["createdAt"], b["createdAt"]);
    EXPECT_EQ(ok("list_folders").size(), 2u);
    // The renamed folder keeps its place in the list.
    EXPECT_EQ(ok("list_folders")[1]["name"], "b");
    std::string sftp_text = *get("folders.json");
    // The first 16 characters cover the opening brackets, the indent and `id` as the first key.
    EXPECT_EQ(sftp_text.substr(0, 16), "[\n  {\n    \"id\": ");
    EXPECT_EQ(sftp_text.back(), ']');
}

TEST_F(FolderCommands, DeleteUngroupsConnections) {
    ok("save_folder", folder({{"id", "f1"}, {"name", "Work"}}));
    for (std::string id : {"a", "b", "c"}) {
        Json input = password_input();
        input["id"] = id;
        // "a" and "b" are in the folder; "c" is outside it and serves as the control.
        input["folderId"] = id == "c" ? Json(nullptr) : Json("f1");
        save(input);
    }
    auto before = ok("list_connections");
    EXPECT_EQ(fails("delete_folder", Json{{"id", "F1"}}), "文件夹不存在或已被删除");
    EXPECT_EQ(ok("delete_folder", Json{{"id", "f1"}}), nullptr);
    auto after = ok("list_connections");
    ASSERT_EQ(after.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i]["folderId"], nullptr);
        // Only the two connections that were in the folder may get a new time. Equal times are
        // allowed, as save and delete can fall on the same clock reading.
        if (i < 2)
            EXPECT_GE(after[i]["updatedAt"], before[i]["updatedAt"]);
        else
            EXPECT_EQ(after[i]["updatedAt"], before[i]["updatedAt"]);
    }
    EXPECT_EQ(get("folders.json"), "[]");
    // The cleared folder is written as an explicit null and the key is kept.
    EXPECT_NE(get("connections.json")->find("\"folderId\": null"), std::string::npos);
}

TEST_F(FolderCommands, FailedFoldersWriteLeavesConnectionsFileAlone) {
    ok("save_folder", folder({{"id", "f1"}, {"name", "Work"}}));
    Json input = password_input();
    input["folderId"] = "f1";
    save(input);
    std::string connections = *get("connections.json");
    std::filesystem::remove(file("folders.json"));
    // A directory in place of the file makes the write of the folders fail.
    std::filesystem::create_directories(file("folders.json") / "blocker");
    EXPECT_NE(fails("delete_folder", Json{{"id", "f1"}}).find("folders.json："), std::string::npos);
    // The folders file is written first, and its failure stops the command before the connections
    // file is touched. On disk the connection still points to "f1".
    EXPECT_EQ(get("connections.json"), connections);
    EXPECT_EQ(ok("list_connections")[0]["folderId"], nullptr); // memory keeps the change
}

} // namespace
} // namespace vaxel

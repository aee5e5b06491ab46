// The nine remote-file commands through the command harness process, against the real sshd
// and OpenSSH's sftp-server (tests/fixtures/sftp_variants_start.sh). Remote folders are made
// by the test directly on this machine and handed to the fixture's user.
#include "base/json.h"
#include "harness/harness_client.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace vaxel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_harness::Answer;
using testing_harness::HarnessClient;
using testing_harness::SpawnOptions;

// 128 * 1024 * 1024. A file of exactly this size must pass and one byte more must be refused.
constexpr std::uint64_t k_limit = 134'217'728;

// Reads the settings file once and keeps it for the whole process, so the returned pointer stays
// valid. Null means that the variable is unset or the file cannot be opened, and SetUp turns that
// into a skip.
const std::map<std::string, std::string> *fixture() {
    static const std::optional<std::map<std::string, std::string>> env =
        []() -> std::optional<std::map<std::string, std::string>> {
        const char *path = std::getenv("VAXEL_SFTP_ENV");
        std::ifstream in(path ? path : "");
        if (!path || !in)
            return std::nullopt;
        std::map<std::string, std::string> values;
        std::string line;
        // Splits at the first "=", so a value may hold further ones. Lines without "=" are passed
        // over.
        while (std::getline(in, line))
            if (auto eq = line.find('='); eq != std::string::npos)
                values[line.substr(0, eq)] = line.substr(eq + 1);
        return values;
    }();
    return env ? &*env : nullptr;
}

// Needs a loaded fixture, since the pointer is used unchecked; SetUp makes sure of that before a
// test body runs. An unknown key gives an empty string, which the tests read as "this server or
// disk is not available".
std::string env(const std::string &key) {
    auto it = fixture()->find(key);
    return it == fixture()->end() ? std::string() : it->second;
}
// std::stoi throws on empty text, so a port that may be absent, such as dropbear's, has to be
// tested for emptiness first.
int port_of(const std::string &key) {
    return std::stoi(env(key));
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary that closes at the end of the statement, so the content is written out
// before the caller goes on.
void write_file(const fs::path &path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string sha256_of(const fs::path &path) {
    auto run = testing_harness::run_program({"sha256sum", path.string()}, "", {}, 60s);
    // The hash comes first in the program's output, as 256 / 4 = 64 hex digits; the file name
    // after it is cut off.
    return run.out.substr(0, 64);
}

// A file of `size` random bytes.
void random_file(const fs::path &path, std::uint64_t size) {
    std::ofstream out(path, std::ios::binary);
    // Seeded with the size: the same size gives the same content in each run, and different sizes
    // give different content.
    std::mt19937_64 random(size);
    std::vector<std::uint64_t> block(1 << 17);
    while (size > 0) {
        for (auto &word : block)
            word = random();
        // A block is 131072 words of 8 bytes, or 1 MiB. The last round writes just what remains,
        // so sizes that are not a multiple of 1 MiB come out exact.
        std::size_t n = std::size_t(std::min<std::uint64_t>(size, block.size() * 8));
        out.write(reinterpret_cast<const char *>(block.data()), std::streamsize(n));
        size -= n;
    }
}

// A folder on this machine that the fixture's user owns; removed afterwards.
class RemoteDir {
public:
    RemoteDir() {
        std::string pattern = "/tmp/vaxel-sftp-test.XXXXXX";
        // mkdtemp replaces the X characters in the buffer itself, hence the modifiable string. It
        // creates the folder with mode 0700, which is then widened to 0755.
        path = ::mkdtemp(pattern.data());
        ::chmod(path.c_str(), 0755);
        own();
    }
    // Tests leave folders without write permission, so owner rights are added back before the
    // removal. The loop body runs before the iterator descends, so a folder is opened up before it
    // is entered. Links are passed over because changing their permissions would change the
    // target. Errors go into a code, as a destructor must not throw.
    ~RemoteDir() {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(path, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
    // Hands everything below to the fixture's user (tests run as root).
    void own() const {
        // Must be called again after a test creates more entries, since those belong to the test's
        // own user. lchown changes a link itself and leaves its target alone.
        passwd *user = ::getpwnam(env("USER").c_str());
        if (!user)
            return;
        ::lchown(path.c_str(), user->pw_uid, user->pw_gid);
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(path, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored))
            ::lchown(it->path().c_str(), user->pw_uid, user->pw_gid);
    }
    // The division operator binds tighter than +, so an expected text can be written as "prefix" +
    // dir / "name" + "suffix" without parentheses.
    std::string operator/(const std::string &name) const {
        return (fs::path(path) / name).string();
    }
    std::string path;
};

// The harness with a data folder whose known_hosts.json confirms the fixture's host key for
// every server of the fixture, and one saved password connection per port.
class Files : public ::testing::Test {
protected:
    // Order matters: the fixture is checked first because env() needs it, and known_hosts.json is
    // written before the harness starts. A skip here leaves m_data empty and m_harness null, which
    // TearDown has to cope with.
    void SetUp() override {
        if (!fixture())
            GTEST_SKIP() << "no sftp fixture (VAXEL_SFTP_ENV is not set)";
        if (env("PASSWORD").empty())
            GTEST_SKIP() << "not run as root: no test user with a password";
        std::string pattern = (fs::temp_directory_path() / "vaxel-sftp-data.XXXXXX").string();
        m_data = ::mkdtemp(pattern.data());
        fs::create_directories(fs::path(m_data) / "vod.ezuvodez.avoriru");
        Json hosts = Json::object();
        std::string key = read_file(env("BASE_STATE") + "/hostkeys/ssh_host_ed25519_key.pub");
        // A public key line reads "type blob comment". Cutting at the second space leaves type and
        // blob.
        key = key.substr(0, key.find(' ', key.find(' ') + 1)); // no comment
        // These ports share one host key. The entries are keyed as "[host]:port", so each port
        // needs an entry of its own even though the key is the same.
        for (const char *name : {"PORT", "NOSFTP_PORT", "SILENT_SFTP_PORT", "NO_REALPATH_PORT",
                                 "NO_PATHS_PORT", "CUT_DOWN_PORT", "CUT_UP_PORT", "STRICT_PORT",
                                 "REKEY_PORT", "FREEZABLE_PORT", "HOSTILE_PORT", "SLOW_PORT"})
            hosts["[127.0.0.1]:" + env(name)] = host_entry(port_of(name), key);
        // These servers have their own keys, and the settings hold just the blob, so the type is
        // put in front.
        for (const char *name : {"ASYNCSSH", "ASYNCSSH_REKEY"})
            hosts["[127.0.0.1]:" + env(std::string(name) + "_PORT")] =
                host_entry(port_of(std::string(name) + "_PORT"),
                           "ssh-ed25519 " + env(std::string(name) + "_HOST_KEY"));
        // Dropbear is optional. Without the check, port_of would throw on the empty port.
        if (!env("DROPBEAR_PORT").empty())
            hosts["[127.0.0.1]:" + env("DROPBEAR_PORT")] =
                host_entry(port_of("DROPBEAR_PORT"), env("DROPBEAR_HOST_KEY"));
        write_known_hosts(hosts);
        start();
    }
    // gtest also calls this after a skip in SetUp, hence the checks for a null harness, an empty
    // folder name and an absent fixture. The harness ends before its data folder is removed.
    void TearDown() override {
        if (m_harness)
            m_harness->finish();
        // Leaves a marker file beside the fixture's state folder, so a failed run can be told from
        // a good one after the process has ended.
        if (HasFailure() && fixture())
            std::ofstream(fs::path(env("STATE")).parent_path() / "failed") << "failed\n";
        std::error_code ignored;
        if (!m_data.empty())
            fs::remove_all(m_data, ignored);
    }

    // The algorithm is the text before the first space of the key. Connections are accepted with
    // this fixed fingerprint text, so the comparison rests on publicKey.
    static Json host_entry(int port, const std::string &public_key) {
        return Json{{"host", "127.0.0.1"},
                    {"port", port},
                    {"algorithm", public_key.substr(0, public_key.find(' '))},
                    {"fingerprint", "SHA256:unused"},
                    {"publicKey", public_key},
                    {"addedAt", 1}};
    }
    fs::path known_hosts_path() const {
        return fs::path(m_data) / "vod.ezuvodez.avoriru" / "known_hosts.json";
    }
    void write_known_hosts(const Json &hosts) { write_file(known_hosts_path(), hosts.dump(2)); }
    // Replaces a running harness, which is how a test applies a changed known_hosts.json or
    // another option. The cached connection ids are dropped with the old process, so connection()
    // has to be called again afterwards.
    void start(const std::vector<std::string> &extra_args = {}) {
        if (m_harness)
            m_harness->finish();
        SpawnOptions options;
        // Points the program's configuration folder at the test's own data folder, so
        // known_hosts.json is found there and the user's real settings stay out of the test.
        options.env["XDG_CONFIG_HOME"] = m_data;
        options.args = {"--memory-secrets"};
        options.args.insert(options.args.end(), extra_args.begin(), extra_args.end());
        m_harness = std::make_unique<HarnessClient>(options);
        m_connections.clear();
    }

    // Saves a connection on first use and returns its id. An empty password means the fixture
    // user's password; a test for failed logins passes another one.
    std::string connection(const std::string &port_key = "PORT", std::string password = "",
                           std::string host = "127.0.0.1") {
        // All three parts belong in the cache key. With the port alone, the wrong-password
        // connection of one test would be returned as the good one for the same port.
        std::string cache = port_key + "|" + password + "|" + host;
        if (auto it = m_connections.find(cache); it != m_connections.end())
            return it->second;
        Answer saved =
            m_harness->call("save_connection",
                            Json{{"input",
                                  {{"name", port_key},
                                   {"host", host},
                                   {"port", port_of(port_key)},
                                   {"username", env("USER")},
                                   {"authType", "password"},
                                   {"password", password.empty() ? env("PASSWORD") : password}}}});
        EXPECT_TRUE(saved.ok) << saved.error;
        return m_connections[cache] = saved.value["id"].get<std::string>();
    }

    Answer call(const std::string &cmd, Json args, std::chrono::milliseconds limit = 60s) {
        // A test that names no connection gets the one for the ordinary server. The arguments are
        // taken by value, so the caller's object does not change.
        if (!args.contains("connectionId"))
            args["connectionId"] = connection();
        return m_harness->call(cmd, args, limit);
    }
    // The check does not end the test: after a failure the answer's value is still returned, and
    // later checks run on it.
    Json ok(const std::string &cmd, Json args, std::chrono::milliseconds limit = 60s) {
        Answer answer = call(cmd, std::move(args), limit);
        EXPECT_TRUE(answer.ok) << cmd << ": " << answer.error;
        return answer.value;
    }
    std::string fails(const std::string &cmd, Json args, std::chrono::milliseconds limit = 60s) {
        Answer answer = call(cmd, std::move(args), limit);
        // A command that ran out of time is not ok either, so being answered is checked apart from
        // being refused.
        EXPECT_TRUE(answer.answered) << cmd << ": no answer";
        EXPECT_FALSE(answer.ok) << cmd << " succeeded: " << answer.value.dump();
        return answer.error;
    }
    std::vector<std::string> names(const Json &listing) {
        std::vector<std::string> out;
        for (const auto &e : listing["entries"])
            out.push_back(e["name"]);
        return out;
    }

    std::string m_data;
    std::unique_ptr<HarnessClient> m_harness;
    std::map<std::string, std::string> m_connections;
};

TEST_F(Files, ArgumentChecksComeBeforeAnyConnection) {
    // An unknown connection id: any text but the checks' own would mean a connection attempt.
    std::string big(std::size_t((k_limit + 1 + 2) / 3 * 4), 'A');
    // The length keeps the bytes after the NUL, which a plain literal would lose.
    const std::string nul("a\0b", 3);
    struct Case {
        std::string cmd;
        Json args;
        std::string expected;
    };
    // The big text has (134217729 + 2) / 3 * 4 = 178956972 characters and decodes to 134217729
    // bytes, one over the limit. Mode 512 is octal 1000, the first value above 0777. "QQ" has a
    // wrong length and "Q!==" a wrong character, yet both give the same text. Deletes are refused
    // for a last component of "." or "..", even behind a longer path such as "/tmp/dir/..".
    std::vector<Case> cases = {
        {"sftp_create_file", {{"remoteParent", "/tmp"}, {"name", "a/b"}}, "文件名包含不支持的字符"},
        {"sftp_create_file", {{"remoteParent", "/tmp"}, {"name", ".."}}, "文件名包含不支持的字符"},
        {"sftp_create_dir",
         {{"remoteParent", "/tmp"}, {"name", "a\\b"}},
         "文件夹名称包含不支持的字符"},
        {"sftp_create_dir", {{"remoteParent", "/tmp"}, {"name", ""}}, "文件夹名称包含不支持的字符"},
        {"sftp_rename", {{"remotePath", "/tmp/a"}, {"newName", "."}}, "新名称包含不支持的字符"},
        {"sftp_rename", {{"remotePath", "///"}, {"newName", "x"}}, "不能重命名根目录"},
        {"sftp_delete", {{"remotePath", "/"}}, "不能删除根目录"},
        {"sftp_delete", {{"remotePath", ""}}, "不能删除根目录"},
        {"sftp_delete", {{"remotePath", "///"}}, "不能删除根目录"},
        {"sftp_delete", {{"remotePath", "."}}, "不能删除根目录"},
        {"sftp_delete", {{"remotePath", ".."}}, "不能删除根目录"},
        {"sftp_delete", {{"remotePath", "/."}}, "不能删除根目录"},
        {"sftp_delete", {{"remotePath", "/tmp/dir/.."}}, "不能删除根目录"},
        {"sftp_delete", {{"remotePath", "dir/./"}}, "不能删除根目录"},
        {"sftp_chmod", {{"remotePath", "/tmp"}, {"mode", 512}}, "权限值必须在 000 - 777 之间"},
        {"sftp_download_file",
         {{"remotePath", "/etc/hostname"}, {"localPath", "  "}},
         "请选择下载保存位置"},
        {"sftp_upload_bytes",
         {{"remoteDir", "/tmp"}, {"fileName", "a/b"}, {"dataBase64", "QQ=="}},
         "文件名包含不支持的字符"},
        {"sftp_upload_bytes",
         {{"remoteDir", "/tmp"}, {"fileName", "a"}, {"dataBase64", "QQ"}},
         "上传数据编码无效"},
        {"sftp_upload_bytes",
         {{"remoteDir", "/tmp"}, {"fileName", "a"}, {"dataBase64", "Q!=="}},
         "上传数据编码无效"},
        {"sftp_upload_bytes",
         {{"remoteDir", "/tmp"}, {"fileName", "a"}, {"dataBase64", big}},
         "文件超过 128 MB 上限"},
        {"sftp_upload_local",
         {{"localPaths", {"/tmp"}}, {"remoteDir", "/tmp"}},
         "只能上传普通文件：/tmp"},
        {"sftp_upload_local",
         {{"localPaths", {"/no/such/file"}}, {"remoteDir", "/tmp"}},
         "无法读取本地文件 /no/such/file：No such file or directory"},
        {"sftp_list", {}, "找不到该连接配置，可能已被删除"},
        // A NUL in a name is one of the name's unsupported characters.
        {"sftp_create_file", {{"remoteParent", "/tmp"}, {"name", nul}}, "文件名包含不支持的字符"},
        {"sftp_create_dir",
         {{"remoteParent", "/tmp"}, {"name", nul}},
         "文件夹名称包含不支持的字符"},
        {"sftp_rename", {{"remotePath", "/tmp/a"}, {"newName", nul}}, "新名称包含不支持的字符"},
        {"sftp_upload_bytes",
         {{"remoteDir", "/tmp"}, {"fileName", nul}, {"dataBase64", "QQ=="}},
         "文件名包含不支持的字符"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.cmd + " " + c.expected);
        // The sftp_list case shows what a lookup of this id answers. Each other case must give its
        // own text instead, which proves that its check ran before the lookup.
        c.args["connectionId"] = "no-such-connection";
        EXPECT_EQ(fails(c.cmd, c.args), c.expected);
    }
    // Answers that need no server at all.
    Json same = ok(
        "sftp_rename",
        Json{{"connectionId", "no-such-connection"}, {"remotePath", "/home/a/"}, {"newName", "a"}});
    // The new name equals the old one once the trailing slash is gone, so the path comes back in
    // its short form without a connection being looked up.
    EXPECT_EQ(same, "/home/a");
    Json none = ok("sftp_upload_local", Json{{"connectionId", "no-such-connection"},
                                             {"localPaths", Json::array()},
                                             {"remoteDir", "/"}});
    // An empty list of files is a success with an empty result, not an error.
    EXPECT_EQ(none, Json::array());
}

TEST_F(Files, OpeningFailuresHaveTheFileServiceTexts) {
    std::string port = env("CLOSED_PORT");
    struct Case {
        std::string connection;
        std::string expected;
    };
    // The closed port and the wrong password fail at different stages, and each has its own
    // complete text.
    std::vector<Case> cases = {
        {connection("CLOSED_PORT"), "无法连接到文件服务 127.0.0.1:" + port +
                                        "：连接被拒绝，请检查主机地址、端口以及服务器防火墙"},
        {connection("PORT", "wrong-password"),
         "认证失败：用户名或密码不正确，或服务器未开放密码登录"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(fails("sftp_list", {{"connectionId", c.connection}}), c.expected);
    }
    std::string refused = fails("sftp_list", {{"connectionId", connection("NOSFTP_PORT")}});
    // The end of the text depends on the server and the library, so just the beginning is
    // compared. Calling rfind with position 0 tests for a prefix; the same form is used throughout
    // these tests.
    EXPECT_EQ(refused.rfind("服务器不支持 SFTP 子系统：", 0), 0u) << refused;
}

TEST_F(Files, AServerThatNeverAnswersTheVersionExchangeFailsWithinTwentySeconds) {
    auto started = std::chrono::steady_clock::now();
    // The waiting limit of 40 seconds lies well above the expected one, so a late answer fails on
    // the time check below instead of counting as no answer.
    EXPECT_EQ(fails("sftp_list", {{"connectionId", connection("SILENT_SFTP_PORT")}}, 40s),
              "SFTP 初始化超时：服务器可能未启用 SFTP 子系统");
    // Leaves ten seconds over the twenty for connecting and for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST_F(Files, TheHostKeyIsComparedAsAKeyNeverPromptedNorWritten) {
    std::string ed25519 = read_file(env("BASE_STATE") + "/hostkeys/ssh_host_ed25519_key.pub");
    std::string rsa = read_file(env("BASE_STATE") + "/hostkeys/ssh_host_rsa_key.pub");
    // Returns the key blob between the first and the second space, so the cases can rebuild the
    // line with their own spacing, type or comment.
    auto blob = [](const std::string &text) {
        auto first = text.find(' ');
        return text.substr(first + 1, text.find(' ', first + 1) - first - 1);
    };
    std::string key = "[127.0.0.1]:" + env("PORT");
    struct Case {
        std::string saved;
        bool accepted;
    };
    std::vector<Case> cases = {
        // Another valid spelling: extra spaces and a comment.
        {"ssh-ed25519  " + blob(ed25519) + " someone@somewhere\n", true},
        {"ssh-rsa " + blob(rsa), false},
        {"ssh-ed25519 AAAA", false},
    };
    // The same host's key saved for port 22 does not count for another port.
    write_known_hosts(Json{{"127.0.0.1", host_entry(22, "ssh-ed25519 " + blob(ed25519))}});
    start();
    // The entry for port 22 has the plain host name as its key, while another port is looked up as
    // "[host]:port". The right key under the wrong name therefore counts as unknown, which has a
    // different text from a mismatch.
    EXPECT_EQ(
        fails("sftp_list", {{"path", "/"}}),
        "文件服务 SSH 握手失败：尚未确认该服务器的主机指纹，请先正常连接一次终端再打开文件面板。");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved);
        write_known_hosts(Json{{key, host_entry(port_of("PORT"), c.saved)}});
        // Read before the harness starts, so a rewrite at start-up, at a match or at a mismatch
        // would all show in the comparison below.
        std::string before = read_file(known_hosts_path());
        start();
        Answer answer = call("sftp_list", {{"path", "/"}});
        EXPECT_EQ(answer.ok, c.accepted) << answer.error;
        if (!c.accepted) {
            EXPECT_EQ(answer.error, "文件服务 SSH 握手失败：服务器主机指纹与已保存记录不一致，"
                                    "请先在终端中重新确认主机指纹。");
        }
        EXPECT_EQ(read_file(known_hosts_path()), before);
        // No event means that the user was not asked to confirm a key, whether it was accepted or
        // refused.
        EXPECT_TRUE(m_harness->events().empty());
    }
}

TEST_F(Files, ListingOrderLinksParentsAndItsLogLine) {
    RemoteDir dir;
    for (const char *name : {"B", "a"})
        write_file(dir / name, "x");
    fs::create_directory(dir / "z");
    fs::create_directory(dir / "Y");
    fs::create_directory_symlink(dir / "z", dir / "link-to-z");
    write_file(dir / "bad\xff"
                     "name",
               "");
    // Comes after the last entry is made, so that all of them belong to the fixture's user.
    dir.own();

    // Spaces around the path are trimmed but its trailing slash is kept. The parent is still
    // "/tmp", since trailing slashes do not count there.
    Json listing = ok("sftp_list", {{"path", "  " + dir.path + "/ "}});
    EXPECT_EQ(listing["path"], dir.path + "/");
    EXPECT_EQ(listing["parentPath"], "/tmp");
    // The link points at a folder yet sorts with the files, because an entry is judged by its own
    // type and not by its target.
    EXPECT_EQ(names(listing),
              (std::vector<std::string>{"Y", "z", "a", "B", "bad\xEF\xBF\xBDname", "link-to-z"}));
    const Json &link = listing["entries"][5];
    EXPECT_EQ(link["isSymlink"], true);
    EXPECT_EQ(link["isDir"], false);
    EXPECT_EQ(listing["entries"][0]["path"], dir.path + "/Y");
    EXPECT_EQ(listing["entries"][0]["isDir"], true);
    EXPECT_EQ(listing["entries"][2]["size"], 1);
    // The bound is in milliseconds. A time given in seconds would be around a thousand times
    // smaller and fail.
    EXPECT_GT(listing["entries"][2]["modifiedAt"].get<std::uint64_t>(), 1'600'000'000'000u);
    EXPECT_EQ(listing["entries"][2]["permissions"], 0644);

    // The root has no parent, and its entries must be joined with one slash, "/etc" and not
    // "//etc".
    Json root = ok("sftp_list", {{"path", "/"}});
    EXPECT_EQ(root["parentPath"], nullptr);
    for (const auto &e : root["entries"])
        EXPECT_EQ(e["path"], "/" + e["name"].get<std::string>());

    std::string failed = fails("sftp_list", {{"path", dir / "missing"}});
    EXPECT_EQ(failed.rfind("无法读取远程目录 " + dir / "missing" + "：", 0), 0u) << failed;

    // The harness is ended first, so that its error output is complete when it is read.
    m_harness->finish();
    std::string err = m_harness->stderr_text();
    std::size_t lines = 0;
    for (std::size_t at = 0;
         (at = err.find("[vaxel-ssh] sftp list finished in ", at)) != std::string::npos; ++at)
        ++lines;
    // One line for each of the three listings above, including the one that failed.
    EXPECT_EQ(lines, 3u) << err;
}

TEST_F(Files, TheStartFolderFallsBackFromRealpathToExpandPathToRoot) {
    // The expected folder comes from the user database, independent of what the server reports.
    std::string home = ::getpwnam(env("USER").c_str())->pw_dir;
    struct Case {
        std::string port_key;
        std::string expected;
    };
    // The first server resolves the path itself, the second needs the expand-path extension, and
    // the third offers neither, so the root is used.
    std::vector<Case> cases = {{"PORT", home}, {"NO_REALPATH_PORT", home}, {"NO_PATHS_PORT", "/"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port_key);
        // An absent path and one of spaces alone both ask for the start folder.
        for (Json path : {Json(nullptr), Json("   ")}) {
            Json args{{"connectionId", connection(c.port_key)}};
            if (!path.is_null())
                args["path"] = path;
            EXPECT_EQ(ok("sftp_list", args)["path"], c.expected);
        }
    }
    // A relative path is not resolved: it comes back as given and is its own parent. The home
    // folder must hold at least one entry for the last check.
    Json relative = ok("sftp_list", {{"path", "."}});
    EXPECT_EQ(relative["path"], ".");
    EXPECT_EQ(relative["parentPath"], ".");
    EXPECT_EQ(relative["entries"][0]["path"].get<std::string>().rfind("./", 0), 0u);
}

TEST_F(Files, TwentyThousandEntries) {
    RemoteDir dir;
    // Opening with O_CREAT and closing at once makes an empty file. The number is far beyond what
    // one READDIR reply usually carries, so the listing has to join many replies.
    for (int i = 0; i < 20000; ++i)
        ::close(::open((dir / ("f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY, 0644));
    dir.own();
    Json listing = ok("sftp_list", {{"path", dir.path}}, 120s);
    EXPECT_EQ(listing["entries"].size(), 20000u);
}

TEST_F(Files, CreateRenameAndChmod) {
    RemoteDir dir;
    fs::create_directory(dir / "folder");
    // The target does not exist, so following the link and looking at the link itself give
    // different answers below.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    dir.own();

    EXPECT_EQ(ok("sftp_create_file", {{"remoteParent", dir.path + "/"}, {"name", "new file"}}),
              dir / "new file");
    EXPECT_TRUE(fs::is_regular_file(dir / "new file"));
    // Gives the file content, so that a second create which truncated it would be noticed.
    write_file(dir / "new file", "keep");
    // A file and a folder in the way give the same text, so the message does not depend on the
    // kind of entry.
    EXPECT_EQ(fails("sftp_create_file", {{"remoteParent", dir.path}, {"name", "new file"}}),
              "同名文件或文件夹已存在：" + dir / "new file");
    EXPECT_EQ(fails("sftp_create_file", {{"remoteParent", dir.path}, {"name", "folder"}}),
              "同名文件或文件夹已存在：" + dir / "folder");
    EXPECT_EQ(read_file(dir / "new file"), "keep");
    // Exclusive: the target of a dangling link is never created through it.
    std::string dangling =
        fails("sftp_create_file", {{"remoteParent", dir.path}, {"name", "dangling"}});
    // The link resolves to nothing, so it is not reported as an existing name; the server's
    // refusal of the exclusive open is reported instead.
    EXPECT_EQ(dangling.rfind("无法创建远程文件 " + dir / "dangling" + "：", 0), 0u) << dangling;
    EXPECT_FALSE(fs::exists(dir / "nowhere"));

    EXPECT_EQ(ok("sftp_create_dir", {{"remoteParent", dir.path}, {"name", "made"}}), dir / "made");
    EXPECT_TRUE(fs::is_directory(dir / "made"));
    std::string again = fails("sftp_create_dir", {{"remoteParent", dir.path}, {"name", "made"}});
    EXPECT_EQ(again.rfind("新建远程文件夹失败：", 0), 0u) << again;

    EXPECT_EQ(fails("sftp_rename", {{"remotePath", dir / "made"}, {"newName", "folder"}}),
              "目标名称已存在：" + dir / "folder");
    // The trailing slash of the source is dropped before the new name is put in its place.
    // Otherwise the result would lie inside the folder.
    EXPECT_EQ(ok("sftp_rename", {{"remotePath", dir / "made/"}, {"newName", "renamed"}}),
              dir / "renamed");
    EXPECT_TRUE(fs::is_directory(dir / "renamed"));
    // A dangling link counts as absent: the server's RENAME decides (and refuses to replace).
    std::string onto_link =
        fails("sftp_rename", {{"remotePath", dir / "renamed"}, {"newName", "dangling"}});
    EXPECT_EQ(onto_link.rfind("重命名失败：", 0), 0u) << onto_link;
    // Had the rename replaced the entry, this name would now be a folder.
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    std::string missing = fails("sftp_rename", {{"remotePath", dir / "gone"}, {"newName", "x"}});
    EXPECT_EQ(missing.rfind("重命名失败：", 0), 0u) << missing;

    // Octal 0755 is 7 * 64 + 5 * 8 + 5 = 493, and the answer carries the plain number.
    EXPECT_EQ(ok("sftp_chmod", {{"remotePath", dir / "renamed"}, {"mode", 0755}}), 493);
    EXPECT_EQ(fs::status(dir / "renamed").permissions(), fs::perms(0755));
    // Changing the permission bits must leave the type bits alone.
    EXPECT_TRUE(fs::is_directory(dir / "renamed"));
    EXPECT_EQ(ok("sftp_chmod", {{"remotePath", dir / "new file"}, {"mode", 0600}}), 0600);
    EXPECT_EQ(fs::status(dir / "new file").permissions(), fs::perms(0600));
    // The text is about reading the path, so the command looks at the entry's attributes before it
    // sets a mode.
    std::string unreadable = fails("sftp_chmod", {{"remotePath", dir / "gone"}, {"mode", 0644}});
    EXPECT_EQ(unreadable.rfind("无法读取远程路径 " + dir / "gone" + "：", 0), 0u) << unreadable;
}

TEST_F(Files, DeleteFilesLinksAndTrees) {
    RemoteDir dir;
    fs::create_directories(dir / "tree/a/b");
    write_file(dir / "tree/top", "1");
    write_file(dir / "tree/a/b/leaf", "2");
    fs::create_directory(dir / "target");
    write_file(dir / "target/kept", "3");
    // Both links lead to "target", one from inside the tree and one beside it. Its file "kept"
    // disappears if either link is followed.
    fs::create_directory_symlink(dir / "target", dir / "tree/a/link");
    fs::create_directory_symlink(dir / "target", dir / "link-to-target");
    write_file(dir / "file", "4");
    // 300 levels deep.
    fs::path deep = dir / "deep";
    // The path grows by two bytes per level, so 300 levels add 600 bytes and stay below the usual
    // path limits.
    for (int i = 0; i < 300; ++i)
        deep /= "d";
    fs::create_directories(deep);
    write_file(deep / "bottom", "5");
    dir.own();

    EXPECT_EQ(ok("sftp_delete", {{"remotePath", dir / "file"}}), nullptr);
    EXPECT_FALSE(fs::exists(dir / "file"));
    // With the trailing slash a server would resolve the link to its target, so the slash has to
    // be removed before the entry is examined.
    ok("sftp_delete", {{"remotePath", dir / "link-to-target/"}});
    EXPECT_FALSE(fs::is_symlink(dir / "link-to-target"));
    EXPECT_TRUE(fs::exists(dir / "target/kept"));
    ok("sftp_delete", {{"remotePath", dir / "tree"}});
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_TRUE(fs::exists(dir / "target/kept")); // the link inside was removed as a link
    ok("sftp_delete", {{"remotePath", dir / "deep"}}, 120s);
    EXPECT_FALSE(fs::exists(dir / "deep"));

    std::string missing = fails("sftp_delete", {{"remotePath", dir / "gone"}});
    EXPECT_EQ(missing.rfind("无法读取远程路径 " + dir / "gone" + "：", 0), 0u) << missing;

    // A read-only sub-folder stops the delete; what was removed stays removed.
    fs::create_directories(dir / "stuck/locked");
    write_file(dir / "stuck/first", "x");
    write_file(dir / "stuck/locked/inner", "x");
    dir.own();
    ::chmod((dir / "stuck/locked").c_str(), 0555);
    // Mode 0555 lets the server list "locked" but not remove a name from it, so the failure
    // appears at the file inside and not at the folder.
    std::string stuck = fails("sftp_delete", {{"remotePath", dir / "stuck"}});
    EXPECT_EQ(stuck.rfind("删除文件失败 " + dir / "stuck/locked/inner" + "：", 0), 0u) << stuck;
    // The file beside the locked folder was removed before the delete got stuck, and it is not
    // brought back.
    EXPECT_FALSE(fs::exists(dir / "stuck/first"));
    EXPECT_TRUE(fs::exists(dir / "stuck/locked/inner"));
}

TEST_F(Files, TransfersOf128MiBEachWayAndTheExactLimit) {
    RemoteDir dir;
    std::string local = (fs::path(m_data) / "local").string();
    fs::create_directory(local);
    // Exactly the limit, so the download and the upload below must both accept it.
    random_file(dir / "big", k_limit);
    dir.own();
    std::string expected = sha256_of(dir / "big");

    Json down = ok("sftp_download_file",
                   {{"remotePath", dir / "big"}, {"localPath", local + "/big.copy"}}, 240s);
    EXPECT_EQ(down,
              (Json{{"remotePath", dir / "big"}, {"fileName", "big"}, {"sizeBytes", k_limit}}));
    // The size in the answer does not prove the content, so the two files are compared by hash.
    EXPECT_EQ(sha256_of(local + "/big.copy"), expected);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(local), fs::directory_iterator()), 1);

    Json up = ok("sftp_upload_local",
                 {{"localPaths", {local + "/big.copy"}}, {"remoteDir", dir.path}}, 240s);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(
        up[0],
        (Json{{"remotePath", dir / "big.copy"}, {"fileName", "big.copy"}, {"sizeBytes", k_limit}}));
    EXPECT_EQ(sha256_of(dir / "big.copy"), expected);

    // One byte more is refused (sparse, so it costs no disk).
    ::truncate((local + "/big.copy").c_str(), off_t(k_limit + 1));
    // truncate has lengthened the local file by one byte without writing data. The message gives
    // the file name, not the whole path.
    EXPECT_EQ(fails("sftp_upload_local",
                    {{"localPaths", {local + "/big.copy"}}, {"remoteDir", dir.path}}),
              "文件 big.copy 超过 128 MB 上限");
    // The remote copy of the earlier upload is unchanged, so the size check comes before the
    // remote file is touched.
    EXPECT_EQ(sha256_of(dir / "big.copy"), expected);

    // The receive window grew beyond libssh's 1.28 MB default: the server logs the adjust.
    std::string log = read_file(env("LOG"));
    // Looks for the largest window adjust in the server's log. The search text is 12 characters
    // long, so the number starts at offset 12, and stoul stops at the first character that is not
    // a digit.
    std::size_t largest = 0;
    for (std::size_t at = 0; (at = log.find("rcvd adjust ", at)) != std::string::npos; ++at)
        largest = std::max<std::size_t>(largest, std::stoul(log.substr(at + 12, 12)));
    EXPECT_GT(largest, 2'000'000u);
}

// Both directions at full speed while the server starts one key exchange after another:
// OpenSSH every 64 KiB, asyncssh every 4 MiB it sends.
TEST_F(Files, TransfersAcrossServerStartedKeyExchanges) {
    RemoteDir dir;
    std::string local = (fs::path(m_data) / "local").string();
    fs::create_directory(local);
    // 64 MiB gives about 1024 key exchanges at one per 64 KiB and about 16 at one per 4 MiB, so
    // many of them fall into the middle of the transfer.
    random_file(local + "/up", 64 << 20);
    std::string expected = sha256_of(local + "/up");
    for (const char *port : {"REKEY_PORT", "ASYNCSSH_REKEY_PORT"}) {
        SCOPED_TRACE(port);
        std::string target = dir / port;
        fs::create_directory(target);
        // Repeated in each round, because the new target folder belongs to the test's own user
        // until then and the upload could not write to it.
        dir.own();
        Json up = ok("sftp_upload_local",
                     {{"connectionId", connection(port)},
                      {"localPaths", {local + "/up"}},
                      {"remoteDir", target}},
                     240s);
        EXPECT_EQ(sha256_of(target + "/up"), expected);
        std::string copy = local + "/" + port;
        // Uses call and not ok, so that the one known library refusal can be told from a real
        // failure before anything is reported.
        Answer down = call("sftp_download_file",
                           {{"connectionId", connection(port)},
                            {"remotePath", target + "/up"},
                            {"localPath", copy}},
                           240s);
        // NOTE: asyncssh keeps sending channel data after its KEXINIT, which libssh 0.10's
        // packet filter refuses while a key exchange runs (OpenSSH's client accepts it).
        if (!down.ok &&
            down.error.find("Packet filter: rejected packet (type 94)") != std::string::npos)
            GTEST_SKIP() << "libssh refuses channel data during a key exchange: " << down.error;
        ASSERT_TRUE(down.ok) << down.error;
        EXPECT_EQ(down.value["sizeBytes"], 64 << 20);
        EXPECT_EQ(sha256_of(copy), expected);
    }
}

// The pids of the sftp-server processes of the freezable server, each with the pid of the
// server's session process above it.
std::set<pid_t> sftp_server_pids() {
    std::set<pid_t> pids;
    std::error_code ignored;
    // The fixture keeps one file per server process in this folder, named by its pid. An entry may
    // outlive its process, so each one is looked up in /proc.
    for (const auto &entry : fs::directory_iterator(env("SFTP_PIDS"), ignored)) {
        pid_t pid = pid_t(std::stol(entry.path().filename().string()));
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue; // ended
        // The line reads "pid (name) state parent ...". The name may itself hold spaces and
        // brackets, so reading starts after the last closing bracket and the space behind it.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        pids.insert(pid);
        // A process whose parent has ended is handed on, usually to pid 1. That one must not enter
        // the set, because the caller stops the processes in it.
        if (parent > 1)
            pids.insert(parent);
    }
    return pids;
}

// Counts files directly in the folder whatever their names are, since a transfer may write under a
// temporary name first.
std::uintmax_t bytes_in(const std::string &folder) {
    std::uintmax_t total = 0;
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(folder, ignored))
        total += entry.file_size(ignored);
    return total;
}

// A server that freezes in the middle of a transfer: the request in flight times out after
// 45 seconds, and the command answers then with the time-out, sending nothing more.
TEST_F(Files, AFrozenServerEndsATransferAtTheRequestLimit) {
    RemoteDir dir;
    std::string local = (fs::path(m_data) / "local").string();
    fs::create_directories(local + "/down");
    fs::create_directory(dir / "up");
    {
        std::ofstream(dir / "huge"); // sparse: seconds of reading, no disk
    }
    ::truncate((dir / "huge").c_str(), off_t(16) << 30);
    // The download source is a sparse file of 16 GiB and this upload is 128 MiB, so both transfers
    // are still running when the first 8 MiB have been seen.
    random_file(local + "/up", k_limit);
    dir.own();
    struct Case {
        std::string cmd;
        Json args;
        std::string watched; // a folder whose files grow while the transfer runs
        std::string expected;
    };
    std::vector<Case> cases = {
        {"sftp_download_file",
         {{"remotePath", dir / "huge"}, {"localPath", local + "/down/huge"}},
         local + "/down",
         "下载 " + dir / "huge" + " 失败：SFTP 请求超时"},
        {"sftp_upload_local",
         {{"localPaths", {local + "/up"}}, {"remoteDir", dir / "up"}},
         dir / "up",
         // Nothing more is sent on the dead connection: the partial new file stays, named.
         "上传 up 失败：SFTP 请求超时；服务器上的 " + dir / "up/up" + " 只写入了一部分"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.cmd);
        // Taken before the command is sent, so that just the processes of this transfer are
        // stopped and not those of an earlier one.
        std::set<pid_t> before = sftp_server_pids();
        c.args["connectionId"] = connection("FREEZABLE_PORT");
        // Sends without waiting, as the test has to act while the command runs.
        long call = m_harness->send(c.cmd, c.args);
        auto deadline = std::chrono::steady_clock::now() + 60s;
        // Progress is read from the growing files. The server is stopped after 8 MiB, which puts
        // the time-out into the transfer and not into the opening of the connection.
        while (bytes_in(c.watched) < (8u << 20) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_GE(bytes_in(c.watched), 8u << 20) << "the transfer did not get under way";
        std::set<pid_t> frozen;
        // Stops the sftp-server and the session process above it. A process that has already gone
        // makes kill fail and is left out.
        for (pid_t pid : sftp_server_pids())
            if (!before.count(pid) && ::kill(pid, SIGSTOP) == 0)
                frozen.insert(pid);
        auto stopped = std::chrono::steady_clock::now();
        // Waits longer than the 45 seconds of the request limit, so that a slow answer is measured
        // and not lost.
        Answer answer = m_harness->wait_answer(call, 60s);
        auto waited = std::chrono::steady_clock::now() - stopped;
        // Done before the checks, so no process stays stopped whatever they find.
        for (pid_t pid : frozen)
            ::kill(pid, SIGCONT);
        EXPECT_FALSE(frozen.empty());
        EXPECT_TRUE(answer.answered);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.error, c.expected);
        // One second over the request limit. A second request on the same connection would add its
        // own time-out and go far past this.
        EXPECT_LT(waited, 46s);
    }
}

TEST_F(Files, DownloadNamesSizesPermissionsAndSpecialFiles) {
    RemoteDir dir;
    std::string local = (fs::path(m_data) / "local").string();
    fs::create_directory(local);
    write_file(dir / "private", "secret");
    ::chmod((dir / "private").c_str(), 0600);
    ::mkfifo((dir / "fifo").c_str(), 0644);
    fs::create_directory(dir / "folder");
    dir.own();

    Json private_copy =
        ok("sftp_download_file", {{"remotePath", dir / "private"}, {"localPath", local + "/p"}});
    // "secret" has 6 bytes.
    EXPECT_EQ(private_copy["sizeBytes"], 6);
    EXPECT_EQ(read_file(local + "/p"), "secret");
    // The copy of a 0600 file must not become readable for others on this side.
    EXPECT_EQ(fs::status(local + "/p").permissions(), fs::perms(0600));

    // A fifo has no size and reading it could wait for ever, so it is refused by its type. A
    // folder gets the same text, with the path as it was given.
    EXPECT_EQ(
        fails("sftp_download_file", {{"remotePath", dir / "fifo"}, {"localPath", local + "/f"}}),
        "只能下载普通文件：" + dir / "fifo");
    EXPECT_EQ(
        fails("sftp_download_file", {{"remotePath", dir / "folder/"}, {"localPath", local + "/d"}}),
        "只能下载普通文件：" + dir / "folder/");
    std::string missing =
        fails("sftp_download_file", {{"remotePath", dir / "gone"}, {"localPath", local + "/g"}});
    EXPECT_EQ(missing.rfind("无法打开远程文件 " + dir / "gone" + "：", 0), 0u) << missing;
    // The parent folder is not made on demand; the system's own error text is passed on.
    std::string no_folder = fails(
        "sftp_download_file", {{"remotePath", dir / "private"}, {"localPath", local + "/no/x"}});
    EXPECT_EQ(no_folder, "无法创建本地文件 " + local + "/no/x：No such file or directory");
    // Just the successful copy is there: the four refused downloads left no empty or temporary
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(local), fs::directory_iterator()), 1);
}

TEST_F(Files, UploadsReplaceContentAndKeepPermissions) {
    RemoteDir dir;
    write_file(dir / "script", "old");
    ::chmod((dir / "script").c_str(), 0750);
    dir.own();
    Json result =
        ok("sftp_upload_bytes",
           {{"remoteDir", dir.path + "/"}, {"fileName", "script"}, {"dataBase64", "bmV3IQ=="}});
    // "bmV3IQ==" decodes to "new!": 8 / 4 * 3 - 2 = 4 bytes.
    EXPECT_EQ(result,
              (Json{{"remotePath", dir / "script"}, {"fileName", "script"}, {"sizeBytes", 4}}));
    EXPECT_EQ(read_file(dir / "script"), "new!");
    // The execute bits survive, although the upload brings no mode of its own.
    EXPECT_EQ(fs::status(dir / "script").permissions(), fs::perms(0750));
    // Empty text is valid data of 0 bytes and still creates the file.
    ok("sftp_upload_bytes", {{"remoteDir", dir.path}, {"fileName", "empty"}, {"dataBase64", ""}});
    EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
    EXPECT_EQ(names(ok("sftp_list", {{"path", dir.path}})),
              (std::vector<std::string>{"empty", "script"}));
}

// Replacing a file where the folder takes no new name, or where the old owner could not be
// given back to a new file, writes the file in place: it keeps its inode, owner and mode.
TEST_F(Files, ReplacingAFileKeepsItsOwnerAndWorksWhereTheFolderTakesNoNewName) {
    passwd *user = ::getpwnam(env("USER").c_str());
    ASSERT_NE(user, nullptr);
    struct Case {
        std::string label;
        mode_t folder_mode;
        uid_t owner; // of the old file
        mode_t file_mode;
        bool same_inode;
    };
    // The folder with mode 0555 takes no temporary file. The file of user 0 is writable through
    // 0666, but the fixture's user could not give a new file back to that owner. Both are written
    // in place. In the third case a new file takes over the name, so the inode changes.
    std::vector<Case> cases = {
        {"a folder that refuses new names", 0555, user->pw_uid, 0640, true},
        {"a file of another owner", 0755, 0, 0666, true},
        {"an own file in an own folder", 0755, user->pw_uid, 0640, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        RemoteDir dir;
        write_file(dir / "notes", "old");
        // Comes before the single changes of owner and mode, since it would set the owner of
        // "notes" back to the fixture's user.
        dir.own();
        ::chown((dir / "notes").c_str(), c.owner, c.owner == 0 ? 0 : user->pw_gid);
        ::chmod((dir / "notes").c_str(), c.file_mode);
        ::chmod(dir.path.c_str(), c.folder_mode);
        struct stat before {};
        ::stat((dir / "notes").c_str(), &before);
        ok("sftp_upload_bytes",
           {{"remoteDir", dir.path}, {"fileName", "notes"}, {"dataBase64", "bmV3IQ=="}});
        struct stat after {};
        ::stat((dir / "notes").c_str(), &after);
        EXPECT_EQ(read_file(dir / "notes"), "new!");
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, c.file_mode);
        // The old file still exists while its replacement is being written, so the two inode
        // numbers cannot be the same in the third case.
        EXPECT_EQ(after.st_ino == before.st_ino, c.same_inode);
        // No temporary file is left beside the result.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
        ::chmod(dir.path.c_str(), 0755);
    }
}

// The sftp-server process that holds `path` open, or 0.
pid_t sftp_server_holding(const std::string &path) {
    std::error_code ignored;
    for (const auto &proc : fs::directory_iterator("/proc", ignored)) {
        std::string pid = proc.path().filename().string();
        // /proc also holds entries that are not processes; a name with anything but digits is
        // passed over.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The kernel ends the name with a line break, so the comparison includes it.
        if (read_file(proc.path() / "comm") != "sftp-server\n")
            continue;
        // Each open file shows up as a link to its path, so comparing the link texts finds the
        // holder. Processes that end during the search yield errors, which are ignored.
        for (const auto &fd : fs::directory_iterator(proc.path() / "fd", ignored))
            if (fs::read_symlink(fd.path(), ignored) == path)
                return pid_t(std::stoi(pid));
    }
    return 0;
}

// Kills the session's sftp-server once an upload has written 4 MiB into `folder`; returns the
// path it was writing, empty if that never happened within the deadline.
std::string kill_server_mid_upload(const std::string &folder) {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ignored;
        for (const auto &entry : fs::directory_iterator(folder, ignored)) {
            // On an error file_size returns the largest possible value, which would pass the test
            // for 4 MiB, so that value is excluded separately.
            if (!entry.is_regular_file(ignored) || entry.file_size(ignored) < (4u << 20) ||
                entry.file_size(ignored) == std::uintmax_t(-1))
                continue;
            // Without a process that holds the file open, the polling goes on, so just the server
            // writing this very file is killed.
            if (pid_t pid = sftp_server_holding(entry.path().string())) {
                ::kill(pid, SIGKILL);
                return entry.path().string();
            }
        }
        std::this_thread::sleep_for(2ms); // polls the server's progress
    }
    return {};
}

TEST_F(Files, AnUploadCutOffByTheServersDeathSaysWhatItLeft) {
    std::string local = (fs::path(m_data) / "local").string();
    fs::create_directory(local);
    random_file(local + "/big", k_limit);
    struct Case {
        std::string label;
        bool existing;
    };
    for (const Case &c : {Case{"a new name", false}, Case{"an existing name", true}}) {
        SCOPED_TRACE(c.label);
        RemoteDir dir;
        if (c.existing)
            write_file(dir / "big", "old remote");
        dir.own();
        std::string written;
        // Runs beside the upload because fails blocks until the answer is there. The thread writes
        // "written" by reference, so the test may read it only after the join.
        std::thread killer([&] { written = kill_server_mid_upload(dir.path); });
        std::string answer = fails("sftp_upload_local",
                                   {{"connectionId", connection("SLOW_PORT")},
                                    {"localPaths", {local + "/big"}},
                                    {"remoteDir", dir.path}},
                                   120s);
        // Joined before the first ASSERT: that macro returns from the test, and destroying a
        // thread that is still joinable ends the whole program.
        killer.join();
        ASSERT_FALSE(written.empty()) << "the upload was never seen writing: " << answer;
        EXPECT_EQ(answer.rfind("上传 big 失败：", 0), 0u) << answer;
        EXPECT_TRUE(fs::exists(written));
        if (c.existing) {
            // An existing file is replaced through a temporary name, so the cut leaves the old
            // content whole and the message names the temporary file.
            EXPECT_NE(written, dir / "big");
            EXPECT_EQ(read_file(dir / "big"), "old remote");
            EXPECT_NE(answer.find("；未完成的临时文件 " + written + " 仍留在服务器上"),
                      std::string::npos)
                << answer;
        } else {
            // A new name is written directly, so what remains is a partial file under the final
            // name, and the message says so.
            EXPECT_EQ(written, dir / "big");
            EXPECT_LT(fs::file_size(written), k_limit);
            EXPECT_NE(answer.find("；服务器上的 " + written + " 只写入了一部分"), std::string::npos)
                << answer;
        }
    }
}

// A server whose folders never end (tests/fixtures/hostile_sftp_server.py): each listing and
// each deletion stops at one of its bounds with its text, and the harness goes on serving.
TEST_F(Files, FoldersThatNeverEndStopAtTheirBounds) {
    std::string hostile = connection("HOSTILE_PORT");
    struct Case {
        std::string cmd;
        std::string path;
        std::string expected;
    };
    // Two bounds belong to reading a folder, the number of entries and the amount of data, and one
    // of them also appears under sftp_delete with its own wording. The other three belong to
    // walking a tree: depth, path length and the folders still waiting.
    std::vector<Case> cases = {
        {"sftp_list", "/endless", "无法读取远程目录 /endless：目录条目超过 1000000 个，已停止读取"},
        {"sftp_list", "/endless-long",
         "无法读取远程目录 /endless-long：目录数据超过 256 MB，已停止读取"},
        {"sftp_delete", "/endless",
         "无法读取待删除的文件夹 /endless：目录条目超过 1000000 个，已停止读取"},
        {"sftp_delete", "/loop", "删除文件夹失败 /loop：文件夹层级超过 1024 层，已停止删除"},
        {"sftp_delete", "/loop-long", "删除文件夹失败 /loop-long：路径超过 4096 字节，已停止删除"},
        {"sftp_delete", "/loop-wide", "删除文件夹失败 /loop-wide：待删除的文件夹过多，已停止删除"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cmd + " " + c.path);
        // Listing and deleting name their path argument differently.
        std::string key = c.cmd == "sftp_list" ? "path" : "remotePath";
        EXPECT_EQ(fails(c.cmd, {{"connectionId", hostile}, {key, c.path}}, 150s), c.expected);
    }
    // The same harness still answers after all the refusals. "/loop" is an ordinary folder with
    // one entry when it is listed; it is the descent that does not end.
    Json listing = ok("sftp_list", {{"connectionId", hostile}, {"path", "/loop"}});
    EXPECT_EQ(names(listing), (std::vector<std::string>{"a"}));

    // A folder that trickles names, each READDIR well within its own time-out, meets the
    // whole read's limit (shortened here from 120 seconds).
    start({"--folder-time-limit-ms", "2000"});
    // The connection is saved again because start has cleared the cached ids. The limit of 2000
    // milliseconds appears in the text as 2 seconds.
    EXPECT_EQ(
        fails("sftp_list", {{"connectionId", connection("HOSTILE_PORT")}, {"path", "/trickle"}}),
        "无法读取远程目录 /trickle：读取目录超过 2 秒，已停止读取");
}

TEST_F(Files, ATransferThatFailsHalfWayLeavesTheOldFileOnEachSide) {
    RemoteDir dir;
    std::string local = (fs::path(m_data) / "local").string();
    fs::create_directory(local);
    random_file(dir / "big", 16 << 20);
    write_file(dir / "old", "old remote");
    write_file(local + "/old", "old local");
    random_file(local + "/big", 16 << 20);
    // Moved aside so that it can later take the name "old", which makes the upload meet the remote
    // file of that name.
    fs::rename(local + "/big", local + "/old-upload");
    dir.own();

    std::string down = fails("sftp_download_file", {{"connectionId", connection("CUT_DOWN_PORT")},
                                                    {"remotePath", dir / "big"},
                                                    {"localPath", local + "/old"}});
    EXPECT_EQ(down.rfind("下载 " + dir / "big" + " 失败：", 0), 0u) << down;
    // The data received before the cut went elsewhere, so the existing local file keeps its
    // content.
    EXPECT_EQ(read_file(local + "/old"), "old local");
    // "old" and "old-upload" are all there is; the partial download was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(local), fs::directory_iterator()), 2);

    // The upload goes to a temporary name and replaces the old file only when complete.
    fs::rename(local + "/old-upload", local + "/old");
    std::string up = fails("sftp_upload_local", {{"connectionId", connection("CUT_UP_PORT")},
                                                 {"localPaths", {local + "/old"}},
                                                 {"remoteDir", dir.path}});
    // Where the connection breaks is not fixed, so no particular text is expected, just that there
    // is one.
    EXPECT_FALSE(up.empty());
    EXPECT_EQ(read_file(dir / "old"), "old remote");

    // A disk that fills up: the server refuses a write, the upload fails, nothing is left.
    if (!env("SMALL_DISK").empty()) {
        std::string small = env("SMALL_DISK");
        // Borrows the unique name of the temporary folder, so that runs on the shared small disk
        // do not meet.
        std::string target = small + "/" + fs::path(dir.path).filename().string();
        fs::create_directory(target);
        write_file(target + "/old", "old remote");
        // This folder lies outside the RemoteDir, so its owner has to be set by hand.
        passwd *user = ::getpwnam(env("USER").c_str());
        ::chown(target.c_str(), user->pw_uid, user->pw_gid);
        ::chown((target + "/old").c_str(), user->pw_uid, user->pw_gid);
        std::string full =
            fails("sftp_upload_local", {{"localPaths", {local + "/old"}}, {"remoteDir", target}});
        EXPECT_EQ(full.rfind("上传 old 失败：", 0), 0u) << full;
        EXPECT_EQ(read_file(target + "/old"), "old remote");
        // Unlike after a lost connection, the server still answers here, so the temporary file can
        // be removed.
        EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1);

        // Three new files whose second fills the disk: the first stays, the second is removed,
        // the third is never tried, and only the error comes back.
        random_file(local + "/one", 1 << 20);
        // The disk must have room for the first file of 1 MiB but not for 1 + 8 = 9 MiB.
        random_file(local + "/two", 8 << 20);
        random_file(local + "/three", 1 << 20);
        std::string second =
            fails("sftp_upload_local",
                  {{"localPaths", {local + "/one", local + "/two", local + "/three"}},
                   {"remoteDir", target}});
        EXPECT_EQ(second.rfind("上传 two 失败：", 0), 0u) << second;
        // Files are sent in order and each is complete before the next one starts, so an error
        // does not undo the earlier ones.
        EXPECT_EQ(fs::file_size(target + "/one"), 1u << 20);
        EXPECT_FALSE(fs::exists(target + "/two"));
        EXPECT_FALSE(fs::exists(target + "/three"));
        // The RemoteDir does not know this folder, so the test removes it itself.
        fs::remove_all(target);
    }
}

// A server that keeps to version 3 strictly: no extensions, short reads, replies out of order,
// bare status codes, extended attributes, and a name with a '/' in one folder.
TEST_F(Files, AStrictVersion3ServerServesEveryCommand) {
    RemoteDir dir;
    std::string local = (fs::path(m_data) / "local").string();
    fs::create_directory(local);
    // 3 MiB takes many reads, so short and reordered replies have to be put together by their
    // offsets. The hash below shows whether that worked.
    random_file(dir / "data", 3 << 20);
    write_file(dir / "old", "old");
    fs::create_directories(dir / "poisoned/inner");
    write_file(dir / "poisoned/inner/file", "x");
    dir.own();
    std::string strict = connection("STRICT_PORT");

    Json listing = ok("sftp_list", {{"connectionId", strict}, {"path", dir.path}});
    EXPECT_EQ(names(listing), (std::vector<std::string>{"poisoned", "data", "old"}));
    EXPECT_EQ(listing["entries"][1]["size"], 0); // names carry no size here
    // The mode is known even though the size is not, so each attribute is handled on its own.
    EXPECT_EQ(listing["entries"][1]["permissions"], 0644);
    std::string home = ::getpwnam(env("USER").c_str())->pw_dir;
    // Without a path the start folder is still found, so this server resolves paths without any
    // extension.
    EXPECT_EQ(ok("sftp_list", {{"connectionId", strict}})["path"], home);

    Json down = ok(
        "sftp_download_file",
        {{"connectionId", strict}, {"remotePath", dir / "data"}, {"localPath", local + "/data"}});
    EXPECT_EQ(down["sizeBytes"], 3 << 20);
    EXPECT_EQ(sha256_of(local + "/data"), sha256_of(dir / "data"));
    ok("sftp_upload_local", {{"connectionId", strict},
                             {"localPaths", {local + "/data"}},
                             {"remoteDir", dir / "poisoned"}});
    EXPECT_EQ(sha256_of(dir / "poisoned/data"), sha256_of(dir / "data"));
    // Without a way to replace in one step the old file is written over, as before.
    ok("sftp_upload_bytes", {{"connectionId", strict},
                             {"remoteDir", dir.path},
                             {"fileName", "old"},
                             {"dataBase64", "bmV3"}});
    EXPECT_EQ(read_file(dir / "old"), "new");

    EXPECT_EQ(ok("sftp_create_file",
                 {{"connectionId", strict}, {"remoteParent", dir.path}, {"name", "f"}}),
              dir / "f");
    // The server sends bare codes, yet the text for a taken name is the same as with the ordinary
    // server.
    EXPECT_EQ(fails("sftp_create_file",
                    {{"connectionId", strict}, {"remoteParent", dir.path}, {"name", "f"}}),
              "同名文件或文件夹已存在：" + dir / "f");
    EXPECT_EQ(
        ok("sftp_chmod", {{"connectionId", strict}, {"remotePath", dir / "f"}, {"mode", 0640}}),
        0640);
    EXPECT_EQ(fs::status(dir / "f").permissions(), fs::perms(0640));
    EXPECT_EQ(
        ok("sftp_rename", {{"connectionId", strict}, {"remotePath", dir / "f"}, {"newName", "g"}}),
        dir / "g");
    // A bare status code still makes a text.
    std::string missing =
        fails("sftp_delete", {{"connectionId", strict}, {"remotePath", dir / "gone"}});
    // With no message from the server, the text is made from the number; 2 is the protocol's code
    // for a file that does not exist.
    EXPECT_EQ(missing, "无法读取远程路径 " + dir / "gone" + "：SFTP 错误码 2");

    // The name with a '/' stops the delete instead of being joined into another path.
    EXPECT_EQ(fails("sftp_delete", {{"connectionId", strict}, {"remotePath", dir / "poisoned"}}),
              "删除文件失败 " + dir / "poisoned/a/b" + "：服务器返回了无效的文件名");
    // The whole delete stops at the bad name, before the folder "inner" is emptied.
    EXPECT_TRUE(fs::exists(dir / "poisoned/inner/file"));
}

TEST_F(Files, DropbearServesListingTransfersAndDelete) {
    if (env("DROPBEAR_PORT").empty())
        GTEST_SKIP() << "dropbear is not installed";
    RemoteDir dir;
    std::string local = (fs::path(m_data) / "local").string();
    fs::create_directory(local);
    random_file(dir / "data", 8 << 20);
    fs::create_directories(dir / "tree/sub");
    write_file(dir / "tree/sub/file", "x");
    dir.own();
    std::string dropbear = connection("DROPBEAR_PORT");
    EXPECT_EQ(names(ok("sftp_list", {{"connectionId", dropbear}, {"path", dir.path}})),
              (std::vector<std::string>{"tree", "data"}));
    ok("sftp_download_file",
       {{"connectionId", dropbear}, {"remotePath", dir / "data"}, {"localPath", local + "/data"}});
    EXPECT_EQ(sha256_of(local + "/data"), sha256_of(dir / "data"));
    // Goes into the folder that is deleted next, so the delete has to remove an uploaded file as
    // well as a nested folder.
    ok("sftp_upload_local", {{"connectionId", dropbear},
                             {"localPaths", {local + "/data"}},
                             {"remoteDir", dir / "tree"}});
    EXPECT_EQ(sha256_of(dir / "tree/data"), sha256_of(dir / "data"));
    ok("sftp_delete", {{"connectionId", dropbear}, {"remotePath", dir / "tree"}});
    EXPECT_FALSE(fs::exists(dir / "tree"));
}

TEST_F(Files, EightCommandsAtOnceUseEightConnections) {
    RemoteDir dir;
    // Each file has its own size, from 100000 to 100007 bytes, so a mix-up between downloads would
    // show.
    for (int i = 0; i < 8; ++i)
        write_file(dir / ("f" + std::to_string(i)), std::string(100000 + i, 'x'));
    dir.own();
    std::string local = (fs::path(m_data) / "local").string();
    fs::create_directory(local);
    // Saved before the commands are sent, so the eight calls share one id and none has to wait for
    // the saving.
    std::string id = connection();
    std::vector<long> calls;
    for (int i = 0; i < 8; ++i) {
        std::string name = "f" + std::to_string(i);
        // Odd numbers list and even ones download, so both kinds of command overlap. Waiting
        // starts after the last one has been sent.
        calls.push_back(
            i % 2 ? m_harness->send("sftp_list", {{"connectionId", id}, {"path", dir.path}})
                  : m_harness->send("sftp_download_file", {{"connectionId", id},
                                                           {"remotePath", dir / name},
                                                           {"localPath", local + "/" + name}}));
    }
    for (int i = 0; i < 8; ++i) {
        Answer answer = m_harness->wait_answer(calls[std::size_t(i)], 60s);
        EXPECT_TRUE(answer.ok) << answer.error;
        if (i % 2)
            EXPECT_EQ(answer.value["entries"].size(), 8u);
        else
            EXPECT_EQ(fs::file_size(local + "/f" + std::to_string(i)), std::uintmax_t(100000 + i));
    }
}

} // namespace
} // namespace vaxel::test

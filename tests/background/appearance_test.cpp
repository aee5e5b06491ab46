/*
 * Tests turning an image file into a data URL, the same conversion behind an asynchronous command,
 * and handing a face bitmap to the window as its icon. The image tests create their own files in a
 * temporary folder that the fixture supplies. The icon tests call the command with a window port
 * that records what it receives or refuses it, so no real window is needed. The last test skips
 * the command and compares the bitmaps themselves.
 */
#include "background/appearance.h"
#include "background/faces.h"
#include "lib/command_table.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace vaxel {
namespace {

namespace fs = std::filesystem;

class BackgroundImage : public testing::Test {
protected:
    // With an empty m_dir the paths built below would be relative and land in the working
    // directory, so the test stops here instead.
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }
    // resize_file needs an existing file, hence the open and close first. Growing it fills it with
    // zero bytes, so the files at the size limit cost no writing; it also means the accepted case
    // holds no real image data.
    std::string make(const std::string &name, std::uint64_t size) {
        std::string path = m_dir / name;
        std::ofstream(path, std::ios::binary).close();
        fs::resize_file(path, size);
        return path;
    }
    test_support::TempDir m_temp{"vaxel-bg"};
    // Must stay below m_temp: members are initialised in declaration order and this one reads the
    // other.
    fs::path m_dir = m_temp.path();
};

TEST_F(BackgroundImage, ChecksInOrder) {
    const std::string too_large = "图片文件超过 32 MB，请先压缩或换一张较小的图片";
    const std::string format = "请选择 PNG / JPG / WebP / GIF / BMP / AVIF 格式的图片";
    fs::create_directory(m_dir / "folder.png");
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test. The
    // file kind has to be settled before the file is opened that way.
    mkfifo((m_dir / "pipe.png").c_str(), 0600);
    struct Case {
        std::string path;
        std::string text; // empty: succeeds
    };
    // Files with two faults fix the order of the checks: over.tiff reports its size and empty.tiff
    // its emptiness, not the extension. The limit itself is accepted and one byte more is refused.
    // A name that is only ".png" counts as having no extension.
    const Case cases[] = {
        {make("exact.png", k_background_image_limit), ""},
        {make("over.png", k_background_image_limit + 1), too_large},
        {make("over.tiff", k_background_image_limit + 1), too_large}, // size before extension
        {make("empty.png", 0), "所选图片文件为空"},
        {make("empty.tiff", 0), "所选图片文件为空"},
        {(m_dir / "folder.png").string(), "所选路径不是图片文件"},
        {(m_dir / "pipe.png").string(), "所选路径不是图片文件"},
        {make("photo.tiff", 4), format},
        {make("noextension", 4), format},
        {make(".png", 4), format},
        {make("photo.", 4), format},
        {(m_dir / "missing.png").string(),
         "无法读取图片文件 " + (m_dir / "missing.png").string() + "：No such file or directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        auto url = background_image_data_url(c.path);
        // An unexpected success turns into an empty string here, so it fails the comparison
        // without reading an error that does not exist.
        if (c.text.empty())
            EXPECT_TRUE(url.has_value());
        else
            EXPECT_EQ(url.has_value() ? "" : url.error().message, c.text);
    }
}

TEST_F(BackgroundImage, MimeTypeByExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.png", "image/png"},   {"photo.JPG", "image/jpeg"}, {"photo.jpeg", "image/jpeg"},
        {"x.GiF", "image/gif"},   {"x.webp", "image/webp"},    {"x.bmp", "image/bmp"},
        {"x.avif", "image/avif"}, {"x.tar.png", "image/png"},
    };
    for (const auto &[name, mime] : cases) {
        SCOPED_TRACE(name);
        // Three bytes fill exactly four base64 digits, so 68 69 21 becomes aGkh with no padding
        // and the type is the only part that varies.
        std::ofstream(m_dir / name, std::ios::binary) << "hi!";
        auto url = background_image_data_url(m_dir / name);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url.value(), "data:" + mime + ";base64,aGkh");
    }
}

TEST_F(BackgroundImage, AnswersThroughTheAsyncCommand) {
    // The explicit length keeps the trailing NUL, which a plain literal would lose. The five bytes
    // 89 50 4E 47 00 encode to iVBORwA=, so a conversion that stopped at the NUL would show.
    std::ofstream(m_dir / "a.png", std::ios::binary) << std::string("\x89PNG\0", 5);
    std::mutex mutex;
    std::condition_variable done;
    std::vector<Result<Json>> answers;
    auto run = [&](Json args) {
        CommandCall call{"read_background_image", std::move(args), [&](Result<Json> r) {
                             std::lock_guard lock(mutex);
                             answers.push_back(std::move(r));
                             done.notify_all();
                         }};
        AppState state;
        // Dispatch reports true for the bad argument as well; that failure arrives through the
        // reply callback.
        EXPECT_TRUE(dispatch_command(AppHandle{&state}, call));
    };
    run(Json{{"path", (m_dir / "a.png").string()}});
    run(Json{{"path", 5}});
    std::unique_lock lock(mutex);
    // The predicate also covers answers that came before the wait began. Their order is not fixed,
    // so the loop below tells them apart by outcome and counts the successes.
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return answers.size() == 2; }));
    int ok = 0;
    for (const auto &a : answers) {
        if (a.has_value()) {
            ++ok;
            EXPECT_EQ(a.value(), "data:image/png;base64,iVBORwA=");
        } else {
            EXPECT_EQ(a.error().message,
                      "invalid args `path` for command `read_background_image`: expected a string");
        }
    }
    EXPECT_EQ(ok, 1);
}

class RecordingWindow final : public WindowPort {
public:
    void set_title(std::string_view) override {}
    Result<void> set_icon_rgba(std::span<const std::uint8_t> rgba, int w, int h) override {
        // Refusing comes before recording, so a refused icon leaves the earlier records as they
        // were.
        if (refuse)
            return error("the shell refused the icon");
        // A span only borrows the pixels, so they are copied to stay readable after the call.
        icons.emplace_back(rgba.begin(), rgba.end());
        width = w;
        height = h;
        return {};
    }
    bool refuse = false;
    std::vector<std::vector<std::uint8_t>> icons;
    int width = 0, height = 0;
};

Result<Json> set_icon(WindowPort *window, Json args) {
    AppState state;
    AppHandle app{&state, nullptr, nullptr, window};
    return set_app_icon(app, CommandArgs("set_app_icon", std::move(args)));
}

TEST(SetAppIcon, ChecksAndSetsTheFace) {
    RecordingWindow window;
    EXPECT_EQ(set_icon(nullptr, Json{{"mood", "love"}}).error().message,
              "current webview is not a WebviewWindow");
    EXPECT_EQ(set_icon(&window, Json::object()).error().message,
              "command set_app_icon missing required key mood");
    for (std::string bad : {"Love", " love", "love ", "", "smile"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(set_icon(&window, Json{{"mood", bad}}).error().message,
                  "unknown RIZ Ivevi icon: " + bad);
    }
    // None of the refused moods got as far as the window.
    EXPECT_TRUE(window.icons.empty());
    auto done = set_icon(&window, Json{{"mood", "love"}});
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done.value(), nullptr);
    ASSERT_EQ(window.icons.size(), 1u);
    // 128 x 128 pixels at four bytes each make 65536.
    EXPECT_EQ(window.icons[0].size(), 65536u);
    EXPECT_EQ(window.width, 128);
    EXPECT_EQ(window.height, 128);
    window.refuse = true;
    EXPECT_EQ(set_icon(&window, Json{{"mood", "idle"}}).error().message,
              "the shell refused the icon");
}

TEST(SetAppIcon, NineFacesShareOneOutline) {
    const char *moods[] = {"love", "happy",    "cat",    "wink", "wow",
                           "idle", "confused", "sleepy", "error"};
    auto first = face_rgba("love");
    ASSERT_EQ(first.size(), 65536u);
    for (const char *mood : moods) {
        SCOPED_TRACE(mood);
        auto face = face_rgba(mood);
        ASSERT_EQ(face.size(), 65536u);
        // Alpha is the fourth byte of each pixel, so the walk starts at 3 and steps by 4.
        for (std::size_t i = 3; i < face.size(); i += 4)
            ASSERT_EQ(face[i], first[i]);
        // Skips the comparison of "love" with itself. This relies on face_rgba giving the same
        // storage for the same mood each time; a fresh copy per call would fail here.
        if (face.data() != first.data()) {
            EXPECT_FALSE(std::equal(face.begin(), face.end(), first.begin()));
        }
    }
    EXPECT_EQ(first[3], 0);                         // corner transparent
    // Row 64, column 64 is pixel 8256, so its alpha byte sits at 33027.
    EXPECT_EQ(first[(64 * 128 + 64) * 4 + 3], 255); // inside opaque
}

} // namespace
} // namespace vaxel

/*
 * Checks how a call finds its command row and how the result comes back. The first tests look
 * names up in the program's own table; the later ones give dispatch_from a small table of their
 * own, so that each way of running a body is tried with known results. An Answer's responder
 * gathers results under a mutex, and its wait blocks a test until a late one has come. AppState
 * and Answer are reached through pointers, so both must outlive the calls that use them.
 */
#include "lib/command_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace vaxel {
namespace {

// Tells only whether the name was taken by a row; the responder throws the result away. The state
// ends with this function, so it suits names that are expected to match nothing.
bool dispatched(const std::string &name) {
    AppState state;
    CommandCall call{name, Json::object(), [](Result<Json>) {}};
    return dispatch_command(AppHandle{&state}, call);
}

TEST(Dispatch, NamesDifferingByCaseOrBlanksAreUnknown) {
    // The three fixed names give the loop something to test whatever the table holds.
    std::vector<std::string> names = {"list_connections", "ssh_write", "sftp_list"};
    for (const auto &row : command_table())
        names.emplace_back(row.name);
    for (const auto &name : names) {
        SCOPED_TRACE(name);
        std::string upper = name;
        upper[0] = char(std::toupper(static_cast<unsigned char>(upper[0])));
        EXPECT_FALSE(dispatched(upper));
        EXPECT_FALSE(dispatched(name + " "));
        EXPECT_FALSE(dispatched(" " + name));
        // One letter short, such as ssh_writ for ssh_write: a lookup by prefix would accept it.
        EXPECT_FALSE(dispatched(name.substr(0, name.size() - 1)));
    }
    EXPECT_FALSE(dispatched(""));
    EXPECT_FALSE(dispatched("plugin:dialog|open"));
}

TEST(Dispatch, TableNamesAreUniqueAndSnakeCase) {
    std::set<std::string_view> seen;
    for (const auto &row : command_table()) {
        SCOPED_TRACE(std::string(row.name));
        // insert reports false in second when the name was already there, which is how a duplicate
        // shows.
        EXPECT_TRUE(seen.insert(row.name).second);
        // Exactly one of the two bodies must be set: the check fails for a row with neither and
        // for a row with both.
        EXPECT_NE(row.sync == nullptr, row.async == nullptr);
        for (char c : row.name)
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '_');
    }
}

} // namespace
} // namespace vaxel

namespace vaxel {
namespace {

// Collects the results of one or more calls in the order they arrive. The thread field holds the
// id of the last one to answer. The responder captures a bare pointer to this object, so the
// object cannot go away while a call is unanswered.
struct Answer {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Result<Json>> results;
    std::thread::id thread;

    Responder responder() {
        return [this](Result<Json> result) {
            std::lock_guard lock(mutex);
            results.push_back(std::move(result));
            thread = std::this_thread::get_id();
            changed.notify_all();
        };
    }
    // The count covers all results since the start, so a test's second call waits for 2. After
    // five seconds it returns false, and a lost answer fails the test instead of hanging it.
    bool wait(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5),
                                [&] { return results.size() >= count; });
    }
};

Result<Json> throws(AppHandle &, const CommandArgs &) {
    throw std::runtime_error("boom");
}
Result<Json> answers_null(AppHandle &, const CommandArgs &) {
    return Json(nullptr);
}
Result<Json> reads_cols(AppHandle &, const CommandArgs &args) {
    // TRY returns a refusal as this function's own result, so the line below sees only a valid
    // number.
    auto cols = TRY(args.count16("cols"));
    return Json(cols);
}
void async_reads_cols(AppHandle, CommandArgs args, Responder respond) {
    auto cols = args.count32("cols");
    if (!cols.has_value())
        return respond(cols.release_error());
    respond(Json(cols.value()));
}

// The slow_ rows reuse the bodies of the plain ones and differ only in where they run, so a
// difference in how they answer comes from the dispatcher.
const CommandRow k_rows[] = {
    {"throws", throws, nullptr},
    {"answers_null", answers_null, nullptr},
    {"reads_cols", reads_cols, nullptr},
    {"async_reads_cols", nullptr, async_reads_cols},
    {"slow_reads_cols", reads_cols, nullptr, RunsOn::BlockingPool},
    {"slow_throws", throws, nullptr, RunsOn::BlockingPool},
};

TEST(Dispatch, ExceptionsBecomeErrorAnswers) {
    AppState state;
    Answer answer;
    CommandCall call{"throws", Json::object(), answer.responder()};
    // True means that a row was found, not that the command succeeded.
    ASSERT_TRUE(dispatch_from(k_rows, AppHandle{&state}, call));
    ASSERT_EQ(answer.results.size(), 1u);
    ASSERT_FALSE(answer.results[0].has_value());
    EXPECT_NE(answer.results[0].error().message.find("boom"), std::string::npos);
}

TEST(Dispatch, SyncCommandsAnswerInsideTheCall) {
    struct Case {
        const char *name;
        const char *args;
        Json expected; // null with ok=false means refused
        bool ok;
    };
    // The number is read as 16 bits, so 70000 is above the limit of 65535. 80.0 is refused for
    // being written as a floating-point number, though its value is whole.
    const Case cases[] = {
        {"answers_null", "{}", nullptr, true},
        {"reads_cols", R"({"cols":80})", 80, true},
        {"reads_cols", R"({"cols":70000})", nullptr, false},
        {"reads_cols", R"({"cols":80.0})", nullptr, false},
        {"reads_cols", R"({"cols":-1})", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args);
        AppState state;
        Answer answer;
        CommandCall call{c.name, Json::parse(c.args), answer.responder()};
        ASSERT_TRUE(dispatch_from(k_rows, AppHandle{&state}, call));
        ASSERT_EQ(answer.results.size(), 1u);
        EXPECT_EQ(answer.thread, std::this_thread::get_id());
        ASSERT_EQ(answer.results[0].has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(answer.results[0].value(), c.expected);
        }
    }
}

TEST(Dispatch, AsyncCommandsAnswerLaterFromTheRuntime) {
    AppState state;
    Answer answer;
    // 70000 passes here because this body reads 32 bits.
    CommandCall ok{"async_reads_cols", Json{{"cols", 70000}}, answer.responder()};
    ASSERT_TRUE(dispatch_from(k_rows, AppHandle{&state}, ok));
    ASSERT_TRUE(answer.wait(1));
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    ASSERT_TRUE(answer.results[0].has_value());
    EXPECT_EQ(answer.results[0].value(), 70000);

    // An argument error of an async command arrives after the call was reported handled.
    CommandCall bad{"async_reads_cols", Json{{"cols", "wide"}}, answer.responder()};
    ASSERT_TRUE(dispatch_from(k_rows, AppHandle{&state}, bad));
    ASSERT_TRUE(answer.wait(2));
    EXPECT_FALSE(answer.results[1].has_value());
}

// A synchronous body sent to the blocking pool answers once, from another thread, and its
// refusals and exceptions arrive the same way.
TEST(Dispatch, SyncBodiesOnTheBlockingPoolAnswerLater) {
    AppState state;
    Answer answer;
    CommandCall ok{"slow_reads_cols", Json{{"cols", 80}}, answer.responder()};
    ASSERT_TRUE(dispatch_from(k_rows, AppHandle{&state}, ok));
    ASSERT_TRUE(answer.wait(1));
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    ASSERT_TRUE(answer.results[0].has_value());
    EXPECT_EQ(answer.results[0].value(), 80);

    // Sent only after the first answer has arrived, so results[1] is sure to belong to this call.
    CommandCall bad{"slow_reads_cols", Json{{"cols", 70000}}, answer.responder()};
    ASSERT_TRUE(dispatch_from(k_rows, AppHandle{&state}, bad));
    ASSERT_TRUE(answer.wait(2));
    EXPECT_FALSE(answer.results[1].has_value());

    CommandCall thrown{"slow_throws", Json::object(), answer.responder()};
    ASSERT_TRUE(dispatch_from(k_rows, AppHandle{&state}, thrown));
    ASSERT_TRUE(answer.wait(3));
    ASSERT_FALSE(answer.results[2].has_value());
    EXPECT_NE(answer.results[2].error().message.find("boom"), std::string::npos);
}

} // namespace
} // namespace vaxel

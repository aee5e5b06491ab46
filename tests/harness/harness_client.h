// Drives build/command-harness as a child process over its JSON lines, for tests that need the
// real process: its own environment, its start-up load, its stderr and its exit. Every wait has
// a deadline; a child that outlives one is killed, so a test never hangs.
#pragma once

#include "base/json.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace vaxel::testing_harness {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline constexpr milliseconds k_default_deadline{20000};

// The path of the harness binary this build made.
std::string harness_path();

struct SpawnOptions {
    // Variables to set (a value) or remove (nullopt) on top of this process's environment.
    std::map<std::string, std::optional<std::string>> env;
    std::vector<std::string> args; // after the program name
};

struct Answer {
    bool ok = false;
    Json value;        // the result when ok
    std::string error; // the error text when not ok, or why no answer came
    bool answered = false;
};

struct Exit {
    int status = -1;     // exit code, or -1 when killed by a signal or not reaped
    int signal = 0;      // the terminating signal, if any
    bool killed = false; // the deadline passed and the client killed the child
};

class HarnessClient {
public:
    explicit HarnessClient(SpawnOptions options, std::string program = harness_path());
    ~HarnessClient();
    HarnessClient(const HarnessClient &) = delete;
    HarnessClient &operator=(const HarnessClient &) = delete;

    bool running() const { return m_pid > 0; }

    // Sends one call and returns its id without waiting.
    long send(const std::string &cmd, const Json &args = Json::object());
    // Writes one raw line (a line feed is added).
    bool send_line(const std::string &line);
    Answer wait_answer(long id, milliseconds deadline = k_default_deadline);
    Answer call(const std::string &cmd, const Json &args = Json::object(),
                milliseconds deadline = k_default_deadline);

    // Every {"event":...} line so far, in arrival order.
    std::vector<Json> events() const;
    // The first event named `name` (already arrived or still to come).
    std::optional<Json> wait_event(const std::string &name,
                                   milliseconds deadline = k_default_deadline);

    // Standard error so far (all of it after finish()).
    std::string stderr_text() const;
    // Lines on standard output that were neither answers nor events.
    std::vector<std::string> stray_lines() const;

    // Closes standard input, waits for the exit and the end of both outputs, kills the child
    // when the deadline passes. Safe to call twice.
    Exit finish(milliseconds deadline = k_default_deadline);

private:
    void read_stdout();
    void read_stderr();
    void kill_and_reap();

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    int m_stderr = -1;
    long m_next_id = 1;
    std::optional<Exit> m_exit;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<long, Answer> m_answers;
    std::vector<Json> m_events;
    std::vector<std::string> m_stray;
    std::string m_err;
    bool m_stdout_closed = false;
    std::thread m_out_thread;
    std::thread m_err_thread;
};

// Runs a program to its end with a deadline: its exit status and both outputs.
struct RunResult {
    Exit exit;
    std::string out;
    std::string err;
};
RunResult run_program(const std::vector<std::string> &argv, const std::string &input = "",
                      const SpawnOptions &options = {}, milliseconds deadline = k_default_deadline);

} // namespace vaxel::testing_harness

/*
 * Starts a program as a child process in its own process group, talks to it over three pipes and
 * ends it by a deadline. For a HarnessClient, calls go to the child's standard input while one
 * thread sorts its standard output into answers, events and stray lines and a second gathers its
 * standard error. Both threads fill state guarded by m_mutex, and waiting callers sleep on
 * m_changed. Ending keeps a fixed order: close the input, reap the child and kill its group, join
 * the readers, close the descriptors. run_program serves one-off programs without threads by
 * polling both outputs.
 */
#include "harness/harness_client.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace vaxel::testing_harness {

namespace {

// With the signal ignored, a write to a dead child returns EPIPE, which send_line reports as
// false. The setting holds for the whole process and is inherited by children, so spawn_child
// undoes it for them.
void ignore_sigpipe_once() {
    static std::once_flag once;
    // A child that died early must fail the test, not kill it on the next write.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// The map holds one value per name, so an option replaces the inherited variable instead of
// standing beside it: HOME=/a with the option HOME=/b gives just HOME=/b.
std::vector<std::string> merged_environment(const SpawnOptions &options) {
    std::map<std::string, std::string> vars;
    for (char **e = environ; e && *e; ++e) {
        std::string entry = *e;
        // Splits at the first equals sign, so A=b=c is the name A with the value b=c.
        auto eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto &[name, value] : options.env) {
        if (value)
            vars[name] = *value;
        else
            vars.erase(name);
    }
    std::vector<std::string> out;
    for (const auto &[name, value] : vars)
        out.push_back(name + "=" + value);
    return out;
}

struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1; // the parent's ends
};

// Starts argv in its own process group with three pipes. Throws when it cannot start.
Child spawn_child(const std::vector<std::string> &argv, const SpawnOptions &options) {
    ignore_sigpipe_once();
    int in[2], out[2], err[2];
    // Close-on-exec keeps the pipe ends out of children. A child holding a copy of in[1] would
    // never see its input end. The dup2 actions below leave descriptors 0, 1 and 2 open across the
    // exec.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETSIGMASK);
    // Group 0 means a new group with the child's own pid as its id, which is what lets reap_by
    // signal -pid.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // env holds pointers into these strings, so env_text has to stay alive and unchanged until
    // posix_spawnp returns.
    auto env_text = merged_environment(options);
    std::vector<char *> env;
    for (auto &e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawnp searches PATH and returns the error number instead of setting errno, hence
    // strerror(failed) below.
    int failed = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (failed != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    }
    // By now the parent holds just its own ends. With out[1] or err[1] still open here, reading
    // the outputs would never reach end of file.
    return Child{pid, in[1], out[0], err[0]};
}

Exit reap(pid_t pid) {
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    Exit exit;
    if (got < 0)
        return exit;
    if (WIFEXITED(status))
        exit.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exit.signal = WTERMSIG(status);
    return exit;
}

// Asks without blocking and without reaping. WNOWAIT leaves an ended child as a zombie, so its pid
// stays reserved until reap. While the child runs, waitid succeeds and si_pid stays 0. A failed
// waitid counts as ended, so reap_by cannot loop on a pid that is no longer a child.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    int got;
    do {
        got = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (got < 0 && errno == EINTR);
    return got < 0 || info.si_pid == pid;
}

// Waits for the child until the deadline, then kills its whole group. The group is signalled
// before the child is reaped, while its id cannot yet belong to anyone else.
Exit reap_by(pid_t pid, Clock::time_point deadline) {
    bool killed = false;
    while (!has_ended(pid)) {
        if (Clock::now() >= deadline) {
            killed = true;
            break;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    ::kill(-pid, SIGKILL); // the child, if late, and anything it left behind in its group
    Exit exit = reap(pid);
    exit.killed = killed;
    return exit;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(std::size_t(n));
    }
}

} // namespace

std::string harness_path() {
    return VAXEL_HARNESS_PATH;
}

HarnessClient::HarnessClient(SpawnOptions options, std::string program) {
    std::vector<std::string> argv{std::move(program)};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    Child child = spawn_child(argv, options);
    m_pid = child.pid;
    m_stdin = child.in;
    m_stdout = child.out;
    m_stderr = child.err;
    // The readers start last because they use m_stdout and m_stderr without a lock, and those must
    // be set first.
    m_out_thread = std::thread([this] { read_stdout(); });
    m_err_thread = std::thread([this] { read_stderr(); });
}

HarnessClient::~HarnessClient() {
    finish(milliseconds(5000));
}

void HarnessClient::read_stdout() {
    std::string pending;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, std::size_t(n));
        std::size_t start = 0;
        // A read can end in the middle of a line. From {"a":1}, a line feed and {"b" this takes
        // the first line and leaves {"b" in pending for the next read.
        for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos;
             start = nl + 1) {
            std::string line = pending.substr(start, nl - start);
            // Parsing with exceptions off turns bad text into a discarded value, which is no
            // object and so lands in m_stray. An exception leaving this thread would end the test
            // process.
            Json json = Json::parse(line, nullptr, false);
            std::lock_guard lock(m_mutex);
            if (json.is_object() && json.contains("event")) {
                m_events.push_back(std::move(json));
            } else if (json.is_object() && json.contains("ok") && json["id"].is_number_integer()) {
                Answer answer;
                answer.answered = true;
                answer.ok = json["ok"] == true;
                if (answer.ok)
                    answer.value = json.contains("value") ? json["value"] : Json(nullptr);
                else
                    answer.error = json.value("error", std::string());
                m_answers[json["id"].get<long>()] = std::move(answer);
            } else {
                m_stray.push_back(std::move(line));
            }
            m_changed.notify_all();
        }
        pending.erase(0, start);
    }
    std::lock_guard lock(m_mutex);
    if (!pending.empty())
        m_stray.push_back(std::move(pending));
    m_stdout_closed = true;
    m_changed.notify_all();
}

void HarnessClient::read_stderr() {
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(m_stderr, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        std::lock_guard lock(m_mutex);
        m_err.append(buffer, std::size_t(n));
    }
}

bool HarnessClient::send_line(const std::string &line) {
    if (m_stdin < 0)
        return false;
    std::string text = line + "\n";
    std::string_view rest = text;
    while (!rest.empty()) {
        ssize_t n = ::write(m_stdin, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        rest.remove_prefix(std::size_t(n));
    }
    return true;
}

long HarnessClient::send(const std::string &cmd, const Json &args) {
    long id = m_next_id++;
    send_line(Json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump());
    return id;
}

Answer HarnessClient::wait_answer(long id, milliseconds deadline) {
    std::unique_lock lock(m_mutex);
    // The closed flag also ends the wait, so a dead child does not cost the whole deadline. The
    // map is searched first afterwards, so an answer that came before the close is still returned.
    m_changed.wait_for(lock, deadline, [&] { return m_answers.count(id) != 0 || m_stdout_closed; });
    auto it = m_answers.find(id);
    if (it != m_answers.end())
        return it->second;
    Answer none;
    none.error = m_stdout_closed ? "the harness closed its output without answering"
                                 : "no answer before the deadline";
    return none;
}

Answer HarnessClient::call(const std::string &cmd, const Json &args, milliseconds deadline) {
    return wait_answer(send(cmd, args), deadline);
}

std::vector<Json> HarnessClient::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::optional<Json> HarnessClient::wait_event(const std::string &name, milliseconds deadline) {
    std::unique_lock lock(m_mutex);
    std::optional<Json> found;
    // Searches from the oldest event on each wake-up and removes nothing, so a second wait for the
    // same name returns the same event.
    m_changed.wait_for(lock, deadline, [&] {
        for (const auto &e : m_events) {
            if (e["event"] == name) {
                found = e;
                return true;
            }
        }
        return m_stdout_closed;
    });
    return found;
}

std::string HarnessClient::stderr_text() const {
    std::lock_guard lock(m_mutex);
    return m_err;
}

std::vector<std::string> HarnessClient::stray_lines() const {
    std::lock_guard lock(m_mutex);
    return m_stray;
}

Exit HarnessClient::finish(milliseconds deadline) {
    if (m_exit)
        return *m_exit;
    // End of input is what tells the command harness to answer its open calls and exit, so this
    // comes before the wait.
    if (m_stdin >= 0) {
        ::close(m_stdin);
        m_stdin = -1;
    }
    Exit exit;
    if (m_pid > 0) {
        exit = reap_by(m_pid, Clock::now() + deadline);
        m_pid = -1;
    }
    // The child and its group are gone, so both outputs reach their end.
    if (m_out_thread.joinable())
        m_out_thread.join();
    if (m_err_thread.joinable())
        m_err_thread.join();
    for (int *fd : {&m_stdout, &m_stderr}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_exit = exit;
    return exit;
}

RunResult run_program(const std::vector<std::string> &argv, const std::string &input,
                      const SpawnOptions &options, milliseconds deadline) {
    Child child = spawn_child(argv, options);
    auto until = Clock::now() + deadline;
    write_all(child.in, input);
    ::close(child.in);
    RunResult result;
    pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            break;
        int n = ::poll(fds, 2, int(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // poll skips negative descriptors, so a closed output can keep its slot. A hang-up
            // also sets revents, and the read then returns 0 and closes that side.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[16384];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, std::size_t(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto &f : fds) {
        if (f.fd >= 0)
            ::close(f.fd);
    }
    // A program that closed both outputs but still runs gets what is left of the same deadline,
    // not a new one.
    result.exit = reap_by(child.pid, until);
    return result;
}

} // namespace vaxel::testing_harness

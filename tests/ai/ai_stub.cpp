/*
 * Starts a Python script as a child process and exchanges files with it in a fresh temporary
 * folder. The constructor waits until the script has written its port there, so a test can build
 * addresses as soon as it has the object. Plans go in through reply.json, and recorded requests
 * come back from requests.jsonl. The destructor stops the child, prints its log if the test
 * failed, and then removes the folder.
 */
#include "ai/ai_stub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vaxel::testing_ai {

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string lower(std::string text) {
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

AiStub::AiStub(Scheme scheme) : m_scheme(scheme) {
    // mkdtemp replaces the six X characters in place, so the string holds the real name
    // afterwards.
    std::string pattern = fs::temp_directory_path() / "vaxel-ai-stub.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "no state folder for the stub";
        return;
    }
    m_dir = pattern;
    std::string dir = m_dir.string();
    std::string script = VAXEL_AI_STUB;
    m_pid = fork();
    if (m_pid == 0) {
        if (scheme == Scheme::Https)
            execlp("python3", "python3", script.c_str(), dir.c_str(), "--tls", nullptr);
        else
            execlp("python3", "python3", script.c_str(), dir.c_str(), nullptr);
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers that the
        // child copied from the test process.
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(m_dir / "port")) {
            m_port = std::atoi(read_all(m_dir / "port").c_str());
            return;
        }
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child has been reaped, so its number may be reused; -1 keeps the destructor from
            // signalling a stranger.
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the AI stub did not start";
}

AiStub::~AiStub() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // Waits for the end, so the child no longer writes while the folder is removed.
        waitpid(m_pid, &status, 0);
    }
    if (testing::Test::HasFailure())
        std::fprintf(stderr, "AI stub log:\n%s\n", log().c_str());
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
}

std::string AiStub::url(const std::string &path) const {
    return std::string(m_scheme == Scheme::Https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(m_port) + path;
}

void AiStub::answer(const Json &plan) const {
    fs::path tmp = m_dir / "reply.json.tmp";
    std::ofstream(tmp, std::ios::binary) << plan.dump();
    // A rename within one folder replaces the file in one step, so the stub never reads a
    // half-written plan.
    fs::rename(tmp, m_dir / "reply.json");
}

std::vector<Json> AiStub::requests() const {
    std::vector<Json> out;
    std::ifstream in(m_dir / "requests.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty())
            out.push_back(Json::parse(line));
    }
    return out;
}

std::string AiStub::log() const {
    return read_all(m_dir / "stub.log");
}

// Headers are a list of pairs, so a name may occur twice; the first one wins. An empty value looks
// like an absent header here, and has_header tells them apart.
std::string header_of(const Json &request, const std::string &name) {
    for (const auto &pair : request["headers"]) {
        if (lower(pair[0].get<std::string>()) == lower(name))
            return pair[1].get<std::string>();
    }
    return "";
}

bool has_header(const Json &request, const std::string &name) {
    for (const auto &pair : request["headers"]) {
        if (lower(pair[0].get<std::string>()) == lower(name))
            return true;
    }
    return false;
}

// Port 0 in the zeroed address lets the system choose a free port, and getsockname reads which one
// it was.
int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace vaxel::testing_ai

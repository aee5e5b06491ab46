// Runs tests/fixtures/ai_stub.py as a child process: a local endpoint that records each request
// and answers as the test tells it. Each stub has its own state folder, removed at the end.
#pragma once

#include "base/json.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vaxel::testing_ai {

enum class Scheme { Http, Https };

class AiStub {
public:
    explicit AiStub(Scheme scheme = Scheme::Http);
    ~AiStub();
    AiStub(const AiStub &) = delete;
    AiStub &operator=(const AiStub &) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string &path = "") const;
    // The stub's certificate (Https only), for a harness that is told to trust it.
    std::string certificate() const { return (m_dir / "cert.pem").string(); }

    // Replaces the plan: a path (or "*") to its reply.
    void answer(const Json &plan) const;
    // One reply for every path.
    void answer_all(const Json &reply) const { answer(Json{{"*", reply}}); }
    std::vector<Json> requests() const;
    std::string log() const;

private:
    std::filesystem::path m_dir;
    Scheme m_scheme;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A header's value in a recorded request (names compared without case), or "" when absent.
std::string header_of(const Json &request, const std::string &name);
bool has_header(const Json &request, const std::string &name);

// A port on 127.0.0.1 on which nothing listens.
int closed_port();

} // namespace vaxel::testing_ai

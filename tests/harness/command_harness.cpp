// The command harness: the dispatcher without the window. Reads JSON lines on standard input,
//   {"id": <number>, "cmd": "<command>", "args": {...}}
// and writes JSON lines on standard output, one per answer and one per event:
//   {"id": <number>, "ok": true, "value": <result>} | {"id": <number>, "ok": false, "error": "..."}
//   {"event": "<name>", "payload": {...}}
// It exits once standard input has closed and every call has been answered.
#include "ai/ai.h"
#include "base/json_io.h"
#include "base/memory.h"
#include "harness/memory_secret_store.h"
#include "lib/application.h"
#include "lib/secret_store_choice.h"
#include "sftp/remote_folder.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

namespace {

using vaxel::Json;

class Output {
public:
    // Returns the size of the line.
    std::size_t line(const Json &value) {
        std::string text = vaxel::write_json_line(value);
        text.push_back('\n');
        std::lock_guard lock(m_mutex);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return text.size();
    }

private:
    std::mutex m_mutex;
};

// The byte count that a base64 text stands for, without decoding it.
std::uint64_t decoded_size(const std::string &text) {
    if (text.size() < 4)
        return 0;
    std::uint64_t size = text.size() / 4 * 3;
    size -= text.end()[-1] == '=';
    size -= text.end()[-2] == '=';
    return size;
}

class StdoutEvents final : public vaxel::EventSink {
public:
    explicit StdoutEvents(Output &out) : m_out(out) {}
    void emit(std::string_view event, Json payload, std::function<void()> on_delivered) override {
        std::string session_id;
        std::uint64_t written = 0;
        if (event == "ssh-data" && on_written) {
            session_id = payload.value("sessionId", "");
            written = decoded_size(payload.value("data", ""));
        }
        m_out.line(Json{{"event", std::string(event)}, {"payload", std::move(payload)}});
        if (on_delivered)
            on_delivered();
        // A line on standard output counts as written by the terminal.
        if (written > 0)
            on_written(session_id, written);
    }

    std::function<void(std::string_view, std::uint64_t)> on_written;

private:
    Output &m_out;
};

class Outstanding {
public:
    void add() {
        std::lock_guard lock(m_mutex);
        ++m_count;
    }
    void done() {
        std::lock_guard lock(m_mutex);
        if (--m_count == 0)
            m_idle.notify_all();
    }
    void wait_idle() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_count == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_idle;
    long m_count = 0;
};

} // namespace

int main(int argc, char **argv) {
    vaxel::configure_heap();
    vaxel::start_http_client();
    bool memory_secrets = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--memory-secrets") == 0)
            memory_secrets = true;
        // A shorter limit for the AI request, so its time-outs can be tested.
        else if (std::strcmp(argv[i], "--ai-time-limit-ms") == 0 && i + 1 < argc)
            vaxel::set_ai_time_limit_for_tests(std::chrono::milliseconds(std::atol(argv[++i])));
        // A shorter limit for reading one remote folder, so a server that trickles names
        // can be tested.
        else if (std::strcmp(argv[i], "--folder-time-limit-ms") == 0 && i + 1 < argc)
            vaxel::set_folder_time_limit_for_tests(std::chrono::milliseconds(std::atol(argv[++i])));
        else if (std::strcmp(argv[i], "--ai-ca-file") == 0 && i + 1 < argc)
            vaxel::set_ai_ca_file_for_tests(argv[++i]);
    }
    std::unique_ptr<vaxel::SecretStore> secrets;
    if (memory_secrets)
        secrets = std::make_unique<vaxel::MemorySecretStore>();
    else
        secrets = vaxel::make_secret_store();

    Output out;
    StdoutEvents events(out);
    Outstanding outstanding;
    vaxel::Application app(std::move(secrets));
    events.on_written = [&app](std::string_view id, std::uint64_t bytes) {
        app.on_output_written(id, bytes);
    };
    app.start(nullptr, events);

    std::string text;
    while (std::getline(std::cin, text)) {
        if (text.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        // The same reading as the window's bridge: too deep is refused before any parse.
        auto read = vaxel::read_call_message(text);
        if (!read.has_value()) {
            out.line(Json{{"id", nullptr}, {"ok", false}, {"error", read.error().message}});
            continue;
        }
        Json &request = read.value().value;
        if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
            out.line(Json{{"id", request.is_object() && request.contains("id") ? request["id"]
                                                                               : Json(nullptr)},
                          {"ok", false},
                          {"error", "the harness could not read this line"}});
            continue;
        }
        Json id = request.contains("id") ? request["id"] : Json(nullptr);
        Json args = Json::object();
        if (auto given = request.find("args"); given != request.end())
            args = std::move(*given);
        outstanding.add();
        auto answered = std::make_shared<std::atomic<bool>>(false);
        vaxel::CommandCall call{
            std::move(request["cmd"].get_ref<std::string &>()), std::move(args),
            [&out, &outstanding, id, answered](vaxel::Result<Json> result) {
                if (answered->exchange(true))
                    return;
                if (result.has_value()) {
                    // Moved, not copied, as the window's bridge does; the memory goes back the
                    // same way.
                    std::size_t size =
                        out.line(Json{{"id", id}, {"ok", true}, {"value", result.release_value()}});
                    vaxel::release_memory_after(size);
                } else
                    out.line(Json{{"id", id}, {"ok", false}, {"error", result.error().message}});
                outstanding.done();
            },
            std::move(read.value().ill_formed_args)};
        if (!app.invoke(call, nullptr))
            call.respond(vaxel::error(vaxel::unknown_command_text(call.name)));
    }
    outstanding.wait_idle();
    std::fflush(stdout);
    // Session tasks may still be running on the runtime; they end with the process.
    std::_Exit(0);
}

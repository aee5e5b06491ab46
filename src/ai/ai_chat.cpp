// ai_chat: one conversation to an OpenAI-compatible Chat Completions endpoint, one libcurl
// handle per call on the blocking pool. Nothing here logs: the request carries the key.
#include "ai/ai.h"
#include "ai/ai_input.h"
#include "ai/charset.h"
#include "ai/messages.h"
#include "ai/reply.h"
#include "base/format.h"
#include "base/text.h"
#include "state/saved_secrets.h"
#include "state/secret_access.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <new>

namespace vaxel {

namespace {

constexpr std::size_t k_reply_limit = 32u * 1024 * 1024;
constexpr long k_max_redirects = 5;
constexpr std::string_view k_suffix = "/chat/completions";

std::atomic<long> g_time_limit_ms{150000};
// Set once by the command harness before any call; empty in the app.
std::string g_ca_file;

std::string endpoint_of(const std::string &base_url) {
    if (base_url.size() >= k_suffix.size() && base_url.ends_with(k_suffix))
        return base_url;
    return base_url + std::string(k_suffix);
}

std::string request_body(const AiChatRequest &request, const std::string &model) {
    Json messages = Json::array();
    for (const auto &m : request.messages)
        messages.push_back(Json{{"content", m.content}, {"role", m.role}});
    Json body{{"messages", std::move(messages)}, {"model", model}, {"stream", false}};
    if (request.temperature) {
        float t = *request.temperature;
        t = t < 0.0f ? 0.0f : (t > 2.0f ? 2.0f : t);
        body["temperature"] = static_cast<double>(t);
    }
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct Transfer {
    std::string body;
    bool too_large = false;
    bool out_of_memory = false;
    // The final response's head has arrived: a failure from here on is a failure to read.
    bool head_done = false;
    long status = 0;
    bool has_location = false;
};

size_t on_body(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    std::size_t n = size * count;
    t->head_done = true;
    if (t->body.size() + n > k_reply_limit) {
        t->too_large = true;
        return 0;
    }
    try {
        t->body.append(data, n);
    } catch (const std::bad_alloc &) {
        t->out_of_memory = true;
        return 0;
    }
    return n;
}

size_t on_header(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        auto space = line.find(' ');
        t->status = space == std::string_view::npos ? 0 : std::atol(line.data() + space + 1);
        t->has_location = false;
    } else if (ascii_lower(line.substr(0, 9)) == "location:") {
        t->has_location = true;
    } else if (line == "\r\n" || line == "\n") {
        bool interim = t->status >= 100 && t->status < 200;
        bool followed = t->status >= 300 && t->status < 400 && t->has_location;
        if (!interim && !followed)
            t->head_done = true;
    }
    return size * count;
}

bool is_connect_failure(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

struct CurlHandle {
    CURL *easy = curl_easy_init();
    curl_slist *headers = nullptr;
    ~CurlHandle() {
        if (headers)
            curl_slist_free_all(headers);
        if (easy)
            curl_easy_cleanup(easy);
    }
};

struct HttpAnswer {
    long status = 0;
    std::string text;
};

Result<HttpAnswer> post(const std::string &endpoint, const std::string &key,
                        const std::string &body) {
    CurlHandle h;
    if (!h.easy)
        return error(fill(ai_text::k_client_failed, "curl_easy_init failed"));
    std::string authorization = "Authorization: Bearer " + key;
    h.headers = curl_slist_append(h.headers, authorization.c_str());
    h.headers = curl_slist_append(h.headers, "Content-Type: application/json");
    // Keeps curl from waiting for a "100 Continue" that many servers never send.
    h.headers = curl_slist_append(h.headers, "Expect:");
    if (!h.headers)
        return error(fill(ai_text::k_client_failed, "out of memory"));

    Transfer transfer;
    char message[CURL_ERROR_SIZE] = {0};
    bool secure = ascii_lower(std::string_view(endpoint).substr(0, 8)) == "https://";
    CURL *e = h.easy;
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(e, CURLOPT_URL, endpoint.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A few redirects, never from https down to http; curl sends a custom Authorization
    // header only to the host it was meant for.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, k_max_redirects);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!g_ca_file.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, g_ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, g_time_limit_ms.load());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);

    CURLcode code = curl_easy_perform(e);
    std::string detail = message[0] ? std::string(message) : std::string(curl_easy_strerror(code));
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r'))
        detail.pop_back();
    if (code != CURLE_OK) {
        if (transfer.too_large)
            return error(fill(ai_text::k_read_failed, ai_text::k_reply_too_large));
        if (transfer.out_of_memory)
            return error(fill(ai_text::k_read_failed, ai_text::k_out_of_memory));
        if (transfer.head_done)
            return error(fill(ai_text::k_read_failed, detail));
        if (code == CURLE_OPERATION_TIMEDOUT)
            return error(std::string(ai_text::k_timed_out));
        if (is_connect_failure(code))
            return error(fill(ai_text::k_unreachable, endpoint, detail));
        return error(fill(ai_text::k_request_failed, detail));
    }
    HttpAnswer answer;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &answer.status);
    char *content_type = nullptr;
    curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &content_type);
    try {
        answer.text = decode_body(transfer.body, content_type ? content_type : "");
    } catch (const std::bad_alloc &) {
        return error(fill(ai_text::k_read_failed, ai_text::k_out_of_memory));
    }
    return answer;
}

Result<Json> chat(AppHandle app, const AiChatRequest &request) {
    if (request.messages.empty())
        return error(std::string(ai_text::k_no_messages));
    StoredAiSettings settings = TRY(load_ai_settings());
    auto key = TRY(read_saved_secret(secret_store_of(app), k_ai_secret_scope, k_ai_secret_kind));
    if (!key)
        return error(std::string(ai_text::k_no_key));
    std::string endpoint = endpoint_of(settings.base_url);
    std::string body = request_body(request, settings.model);
    // A key holding a line break would end the header early and start one of its own.
    if (has_control_character(*key))
        return error(fill(ai_text::k_request_failed, ai_text::k_key_control));
    HttpAnswer answer = TRY(post(endpoint, *key, body));
    return interpret_reply(answer.status, answer.text, settings.model);
}

} // namespace

void start_http_client() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

void set_ai_time_limit_for_tests(std::chrono::milliseconds limit) {
    g_time_limit_ms = long(limit.count());
}

void set_ai_ca_file_for_tests(std::string path) {
    g_ca_file = std::move(path);
}

Result<Json> ai_chat(AppHandle &app, const CommandArgs &args) {
    AiChatRequest request = TRY(read_ai_chat_request(args));
    // The command table runs this body on the blocking pool: the transfer may take 150 s.
    try {
        return chat(app, request);
    } catch (const std::bad_alloc &) {
        return error(fill(ai_text::k_read_failed, ai_text::k_out_of_memory));
    }
}

} // namespace vaxel

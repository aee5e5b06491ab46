// The page's calls into the back end and the events back to the page.
#include "shell/gtk_shell.h"

#include "base/json_io.h"
#include "base/log.h"
#include "base/memory.h"
#include "shell/bootstrap_script.h"
#include "shell/main_thread.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace vaxel {

namespace {

constexpr std::string_view k_refused = "the call was refused: it did not come from the app's page";
constexpr size_t k_max_batch_bytes = 1 << 20;
constexpr int k_page_errors_per_window = 10;
constexpr gint64 k_page_error_window_us = 10 * G_USEC_PER_SEC;
constexpr size_t k_page_error_max_bytes = 1000;

gboolean on_message(WebKitUserContentManager *, JSCValue *value, WebKitScriptMessageReply *reply,
                    gpointer self) {
    return static_cast<GtkShell *>(self)->on_script_message(value, reply);
}

// Compares without an early exit, so the time taken says nothing about the key.
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Every answer is {ok, value} or {ok, error}; the page unwraps it, so a failure reaches the
// caller as a plain string. The value is written into the text as it is: a large listing is
// not copied into a second tree first, nor its text again to put something in front of it.
void append_answer(const Result<Json> &result, std::string &out) {
    if (!result.has_value()) {
        append_json_line(Json{{"ok", false}, {"error", result.error().message}}, out);
        return;
    }
    out.append(R"({"ok":true,"value":)");
    append_json_line(result.value(), out);
    out.push_back('}');
}

} // namespace

std::string answer_text(const Result<Json> &result) {
    std::string text;
    append_answer(result, text);
    return text;
}

// Only while the message's handler runs: the value must belong to the JavaScript context WebKit
// uses at that moment (see reply_later).
void reply_with(WebKitScriptMessageReply *reply, JSCContext *js, const Result<Json> &result) {
    std::string text = answer_text(result);
    JSCValue *out = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, out);
    g_object_unref(out);
}

// WebKit reads a reply value with the JavaScript context it uses at that moment, and replaces
// that context after ten idle seconds. A value made later in a context kept from the message
// leaves its text in the new context's string table while the old context frees it, and the
// window crashes when the new one is released. So an answer that is not ready while the handler
// runs is promised here, in the message's own context, and arrives with the events instead.
void reply_later(WebKitScriptMessageReply *reply, JSCContext *js) {
    JSCValue *out = jsc_value_new_string(js, std::string(k_answer_follows).c_str());
    webkit_script_message_reply_return_value(reply, out);
    g_object_unref(out);
}

void GtkShell::install_bridge(WebKitUserContentManager *manager) {
    // Both scripts go only into the top frame of the app's own origin. The handler exists only
    // in the relay's world: no script of the page, and nothing in a subframe, can post to it.
    const char *allow[] = {"vaxel://localhost/*", nullptr};
    std::string world(k_bridge_world);
    std::string relay = make_relay_script(m_options.invoke_key);
    std::string bootstrap = make_bootstrap_script(
        m_delivery_key, "linux", m_options.automation ? Automation::On : Automation::Off);
    WebKitUserScript *scripts[] = {
        webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(),
                                         allow, nullptr),
        webkit_user_script_new(bootstrap.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr),
    };
    for (WebKitUserScript *script : scripts) {
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    }

    std::string signal = "script-message-with-reply-received::" + std::string(k_message_handler);
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        manager, std::string(k_message_handler).c_str(), world.c_str());
}

gboolean GtkShell::on_script_message(JSCValue *value, WebKitScriptMessageReply *reply) {
    JSCContext *js = jsc_value_get_context(value);
    auto reply_now = [&](const Result<Json> &result) { reply_with(reply, js, result); };

    const char *page = webkit_web_view_get_uri(m_view);
    CallMessage read;
    if (jsc_value_is_string(value)) {
        gchar *text = jsc_value_to_string(value);
        auto message = read_call_message(text ? text : "");
        g_free(text);
        if (!message.has_value()) {
            reply_now(message.release_error());
            return TRUE;
        }
        read = message.release_value();
    }
    Json &message = read.value;
    if (message.is_discarded()) {
        reply_now(error("the call could not be read: it is not valid JSON"));
        return TRUE;
    }
    if (!page || !is_app_uri(page) || !message.is_object() || !message.contains("key") ||
        !message["key"].is_string() ||
        !same_key(message["key"].get_ref<const std::string &>(), m_options.invoke_key)) {
        reply_now(error(std::string(k_refused)));
        return TRUE;
    }

    if (auto ack = message.find("ack"); ack != message.end()) {
        if (auto written = read_output_ack(*ack))
            m_host.on_output_written(written->session_id, written->bytes);
        reply_now(Json(nullptr));
        return TRUE;
    }
    if (auto report = message.find("pageError"); report != message.end()) {
        if (report->is_string())
            m_page_errors.report(report->get_ref<const std::string &>());
        reply_now(Json(nullptr));
        return TRUE;
    }

    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) {
        reply_now(error(std::string(k_refused)));
        return TRUE;
    }
    // The page's own number for the call: an answer that comes later carries it.
    auto call_id = message.find("reply");
    if (call_id == message.end() || !call_id->is_string() ||
        call_id->get_ref<std::string &>().empty()) {
        reply_now(error(std::string(k_refused)));
        return TRUE;
    }
    std::string id = std::move(call_id->get_ref<std::string &>());
    std::string name = std::move(cmd->get_ref<std::string &>());
    Json args = Json::object();
    if (auto given = message.find("args"); given != message.end())
        args = std::move(*given);

    if (name.rfind("plugin:", 0) == 0) {
        run_shell_function(name, args, reply, js, id);
        return TRUE;
    }

    // An answer given before invoke returns goes back as the reply; any later one, from
    // whichever thread, goes with the events. Neither keeps the reply or a JavaScript value.
    struct Answer {
        std::mutex mutex;
        bool handler_running = true;
        bool given = false;
        std::optional<Result<Json>> now;
    };
    auto answer = std::make_shared<Answer>();
    PageEventSink *events = &m_events;
    CommandCall call{name, std::move(args),
                     [answer, events, id](Result<Json> result) {
                         std::unique_lock lock(answer->mutex);
                         if (answer->given)
                             return;
                         answer->given = true;
                         if (answer->handler_running) {
                             answer->now.emplace(std::move(result));
                             return;
                         }
                         lock.unlock();
                         events->answer(id, result);
                         result = Json(nullptr); // its text is queued; the tree goes now
                     },
                     std::move(read.ill_formed_args)};
    if (!m_host.invoke(call, m_window_port.get()))
        call.respond(error(unknown_command_text(name)));
    std::optional<Result<Json>> now;
    {
        std::lock_guard lock(answer->mutex);
        answer->handler_running = false;
        now = std::move(answer->now);
    }
    // Events the command queued before its answer still reach the page first.
    if (now && m_events.nothing_queued()) {
        reply_now(*now);
        return TRUE;
    }
    reply_later(reply, js);
    if (now)
        m_events.answer(id, *now);
    return TRUE;
}

void PageErrorLog::report(std::string_view text) {
    gint64 now = g_get_monotonic_time();
    if (now - m_window_start_us >= k_page_error_window_us) {
        if (m_dropped > 0)
            log_line("page error: " + std::to_string(m_dropped) + " more not logged");
        m_window_start_us = now;
        m_in_window = 0;
        m_dropped = 0;
    }
    if (++m_in_window > k_page_errors_per_window) {
        ++m_dropped;
        return;
    }
    // One line each: the page's text may hold line breaks and control characters.
    size_t cut = std::min(text.size(), k_page_error_max_bytes);
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    std::string line = "page error: ";
    for (char c : text.substr(0, cut))
        line.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
    if (cut < text.size())
        line.append("...");
    log_line(line);
}

void PageEventSink::emit(std::string_view event, Json payload, std::function<void()> on_delivered) {
    Json item{{"event", std::string(event)}, {"payload", std::move(payload)}};
    queue(write_json_line(item), std::move(on_delivered), false);
}

void PageEventSink::answer(const std::string &call_id, const Result<Json> &result) {
    std::string item = R"({"reply":)";
    append_json_line(Json(call_id), item);
    item.append(R"(,"answer":)");
    append_answer(result, item);
    item.push_back('}');
    // The batch ends with the answer: the caller's code after the call then runs before the
    // events that follow, as it would after a reply.
    queue(std::move(item), nullptr, true);
}

bool PageEventSink::nothing_queued() {
    std::lock_guard lock(m_mutex);
    return m_pending.empty();
}

void PageEventSink::queue(std::string json, std::function<void()> on_delivered, bool ends_batch) {
    bool schedule = false;
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back({std::move(json), std::move(on_delivered), ends_batch});
        if (!m_flush_scheduled) {
            m_flush_scheduled = true;
            schedule = true;
        }
    }
    if (schedule)
        post_to_main([this] { flush(); });
}

void PageEventSink::flush() {
    std::vector<Pending> batch;
    bool more = false;
    {
        std::lock_guard lock(m_mutex);
        // A bounded batch per evaluation keeps the page responsive under a flood of output.
        size_t bytes = 0, count = 0;
        while (count < m_pending.size() && (count == 0 || bytes < k_max_batch_bytes)) {
            bytes += m_pending[count].json.size();
            if (m_pending[count++].ends_batch)
                break;
        }
        batch.assign(std::make_move_iterator(m_pending.begin()),
                     std::make_move_iterator(m_pending.begin() + long(count)));
        m_pending.erase(m_pending.begin(), m_pending.begin() + long(count));
        more = !m_pending.empty();
        m_flush_scheduled = more;
    }
    if (more)
        post_to_main([this] { flush(); });
    if (batch.empty())
        return;

    // Joined straight into the buffer the argument then owns: a flood copies each byte once.
    size_t length = batch.size() + 1;
    size_t answer_bytes = 0; // a command's answer ends its batch; events never do
    for (const auto &item : batch) {
        length += item.json.size();
        if (item.ends_batch)
            answer_bytes += item.json.size();
    }
    GString *events = g_string_sized_new(length + 1);
    g_string_append_c(events, '[');
    for (size_t i = 0; i < batch.size(); ++i) {
        if (i)
            g_string_append_c(events, ',');
        g_string_append_len(events, batch[i].json.data(), gssize(batch[i].json.size()));
    }
    g_string_append_c(events, ']');

    auto *callbacks = new std::vector<std::function<void()>>();
    for (auto &item : batch) {
        if (item.on_delivered)
            callbacks->push_back(std::move(item.on_delivered));
    }
    // The events travel as an argument, not inside the script's text: the page then parses
    // them as JSON instead of compiling (and hashing) a new megabyte-long script each time.
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "key", g_variant_new_string(m_delivery_key.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "events",
                          g_variant_new_take_string(g_string_free(events, FALSE)));
    // WebKit takes a reference of its own: a floating one would leak every batch.
    GVariant *values = g_variant_ref_sink(g_variant_builder_end(&arguments));
    static const std::string body = "const deliver = window." +
                                    std::string(k_event_delivery_function) +
                                    "; if (deliver) deliver(key, events); return null;";
    webkit_web_view_call_async_javascript_function(
        m_view, body.c_str(), gssize(body.size()), values, nullptr, nullptr, nullptr,
        [](GObject *view, GAsyncResult *result, gpointer data) {
            auto *done = static_cast<std::vector<std::function<void()>> *>(data);
            if (JSCValue *value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(view), result, nullptr))
                g_object_unref(value);
            for (auto &callback : *done)
                callback();
            delete done;
        },
        callbacks);
    g_variant_unref(values);
    // The texts of a large answer (a listing of many names) are freed now; so is its memory.
    // Only after an answer: a flood's batches are as large, and a trim on each would cost the
    // main thread a walk of every heap arena.
    batch.clear();
    release_memory_after(answer_bytes);
}

} // namespace vaxel

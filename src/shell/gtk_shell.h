// The GTK/WebKit implementation of the shell. Private to src/shell.
#pragma once

#include "base/z85.h"
#include "shell/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <mutex>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace vaxel {

inline constexpr std::string_view k_app_origin = "vaxel://localhost";

// True when the URI belongs to the app's own page.
bool is_app_uri(std::string_view uri);

// The answer's JSON text, {ok, value} or {ok, error}.
std::string answer_text(const Result<Json> &result);
void reply_with(WebKitScriptMessageReply *reply, JSCContext *js, const Result<Json> &result);
void reply_later(WebKitScriptMessageReply *reply, JSCContext *js);

class GtkWindowPort final : public WindowPort {
public:
    explicit GtkWindowPort(GtkWindow *window) : m_window(window) {}
    void set_title(std::string_view title) override;
    Result<void> set_icon_rgba(std::span<const std::uint8_t> rgba, int width, int height) override;
    GtkWindow *window() const { return m_window; }

private:
    GtkWindow *m_window;
};

// Events are queued from any thread and handed to the page by the main thread, several in one
// script evaluation, in the order emitted.
class PageEventSink final : public EventSink {
public:
    void attach(WebKitWebView *view, std::string delivery_key) {
        m_view = view;
        m_delivery_key = std::move(delivery_key);
    }
    void emit(std::string_view event, Json payload, std::function<void()> on_delivered) override;
    // The answer to the page's call of that number, given after its message was replied to.
    void answer(const std::string &call_id, const Result<Json> &result);
    bool nothing_queued();

private:
    struct Pending {
        std::string json;
        std::function<void()> on_delivered;
        bool ends_batch = false;
    };
    void queue(std::string json, std::function<void()> on_delivered, bool ends_batch);
    void flush();

    WebKitWebView *m_view = nullptr;
    std::string m_delivery_key;
    std::mutex m_mutex;
    std::vector<Pending> m_pending;
    bool m_flush_scheduled = false;
};

// Uncaught errors of the page, one log line each, at most a few per window of time so that a
// page failing in a loop cannot flood the log. Main thread only.
class PageErrorLog {
public:
    void report(std::string_view text);

private:
    gint64 m_window_start_us = 0;
    int m_in_window = 0;
    long m_dropped = 0;
};

class GtkShell final : public Shell {
public:
    GtkShell(const ApplicationContext &context, ShellOptions options, ShellHost &host);
    ~GtkShell() override;

    Result<void> build();
    EventSink &events() override { return m_events; }
    void run() override;

    // Bridge (bridge.cpp)
    void install_bridge(WebKitUserContentManager *manager);
    gboolean on_script_message(JSCValue *value, WebKitScriptMessageReply *reply);

    // Shell functions (dialogs.cpp)
    void run_shell_function(std::string_view name, const Json &args,
                            WebKitScriptMessageReply *reply, JSCContext *js,
                            const std::string &call_id);

    // Files dropped from other programs (file_drop.cpp)
    void install_file_drop();

    // Served files (asset_scheme.cpp)
    void serve(WebKitURISchemeRequest *request);

    GtkWindow *window() const { return m_window; }
    WebKitWebView *view() const { return m_view; }

    void on_load_changed(WebKitLoadEvent event);
    void on_web_process_terminated();

private:
    WebKitWebContext *make_web_context();
    void build_window();

    const ApplicationContext &m_context;
    ShellOptions m_options;
    std::string m_delivery_key = make_invoke_key(); // known to the page's bootstrap alone
    ShellHost &m_host;
    PageEventSink m_events;
    GtkWindow *m_window = nullptr;
    WebKitWebView *m_view = nullptr;
    WebKitWebContext *m_web_context = nullptr;
    std::unique_ptr<GtkWindowPort> m_window_port;
    PageErrorLog m_page_errors;
    std::optional<mode_t> m_saved_mask;
    bool m_page_committed = false;
    gint64 m_last_crash_us = 0;
    int m_recent_crashes = 0;
};

} // namespace vaxel

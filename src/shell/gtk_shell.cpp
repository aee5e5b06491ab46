#include "shell/gtk_shell.h"

#include "base/app_identity.h"
#include "base/log.h"
#include "shell/bootstrap_script.h"

#include <string>
#include <sys/stat.h>

namespace vaxel {

namespace {

std::string under(const char *base, std::string_view leaf) {
    gchar *path = g_build_filename(base, std::string(k_app_identifier).c_str(),
                                   std::string(leaf).c_str(), nullptr);
    std::string out(path);
    g_free(path);
    return out;
}

// The web view's folders hold the preferences and the background image: only the user may
// read them. WebKit makes its own folders and files with the process's file mode mask, so the
// folders are made private here first, and what earlier runs left readable is tightened.
void make_private_tree(const std::string &root, const std::string &app_folder) {
    g_mkdir_with_parents(root.c_str(), 0700);
    ::chmod(app_folder.c_str(), 0700);
    std::vector<std::string> folders{root};
    while (!folders.empty()) {
        std::string folder = std::move(folders.back());
        folders.pop_back();
        ::chmod(folder.c_str(), 0700);
        GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
        if (!dir)
            continue;
        while (const char *name = g_dir_read_name(dir)) {
            std::string path = folder + "/" + name;
            struct stat info {};
            if (::lstat(path.c_str(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode))
                folders.push_back(std::move(path));
            else if (S_ISREG(info.st_mode))
                ::chmod(path.c_str(), info.st_mode & 0700);
        }
        g_dir_close(dir);
    }
}

gboolean on_decide_policy(WebKitWebView *, WebKitPolicyDecision *decision,
                          WebKitPolicyDecisionType type, gpointer) {
    // The page (and the invoke key in it) never leaves the app's origin: a dropped file, a
    // link or a script cannot navigate elsewhere or open another window.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto *nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction *action =
            webkit_navigation_policy_decision_get_navigation_action(nav);
        const char *uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (!uri || !is_app_uri(uri)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

gboolean on_permission_request(WebKitWebView *view, WebKitPermissionRequest *request, gpointer) {
    const char *uri = webkit_web_view_get_uri(view);
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request) && uri && is_app_uri(uri))
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    return TRUE;
}

WebKitWebView *on_create_view(WebKitWebView *, WebKitNavigationAction *, gpointer) {
    return nullptr;
}

WebKitWebView *on_automation_create_view(WebKitAutomationSession *, gpointer self) {
    return static_cast<GtkShell *>(self)->view();
}

void on_automation_started(WebKitWebContext *, WebKitAutomationSession *session, gpointer self) {
    WebKitApplicationInfo *info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Vaxel SSH");
    webkit_application_info_set_version(info, 0, 9, 2);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

void load_changed(WebKitWebView *, WebKitLoadEvent event, gpointer self) {
    static_cast<GtkShell *>(self)->on_load_changed(event);
}

void web_process_terminated(WebKitWebView *, WebKitWebProcessTerminationReason reason,
                            gpointer self) {
    log_line(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                 ? "the page's process ended: it went over its memory limit"
                 : "the page's process ended: it crashed");
    static_cast<GtkShell *>(self)->on_web_process_terminated();
}

void serve_request(WebKitURISchemeRequest *request, gpointer self) {
    static_cast<GtkShell *>(self)->serve(request);
}

void set_web_features(WebKitSettings *settings) {
    WebKitFeatureList *features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature *feature = webkit_feature_list_get(features, i);
        std::string_view id = webkit_feature_get_identifier(feature);
        // A minimised window would otherwise slow the page's timers, and with them the
        // terminal's writes, until flow control holds a busy remote program back.
        if (id == "HiddenPageDOMTimerThrottling")
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
        // Without it the compositor redraws the whole window (in software, without a GPU) for
        // every change, such as each pose of a face. Measured under Xvfb (bench/idle_cpu.py,
        // three runs each): the idle home page 1.6-1.9 % of a core instead of 5.9-7.0 %, one
        // session with the file panel 11.8-13.5 % instead of 12.1-14.0 %; the terminal's
        // 200 MB cat 71.5-71.6 MB/s against 64.2-70.5 MB/s. WebKit 2.50 calls it testable;
        // captured frames of the window matched fresh snapshots of the page (output, panels,
        // dialogs, theme switch).
        if (id == "UseDamagingInformationForCompositing")
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
    webkit_feature_list_unref(features);
}

} // namespace

bool is_app_uri(std::string_view uri) {
    if (uri.substr(0, k_app_origin.size()) != k_app_origin)
        return false;
    return uri.size() == k_app_origin.size() || uri[k_app_origin.size()] == '/';
}

void GtkWindowPort::set_title(std::string_view title) {
    gtk_window_set_title(m_window, std::string(title).c_str());
}

Result<void> GtkWindowPort::set_icon_rgba(std::span<const std::uint8_t> rgba, int width,
                                          int height) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        return error("icon image has the wrong size");
    GBytes *bytes = g_bytes_new(rgba.data(), rgba.size());
    GdkPixbuf *pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4);
    g_bytes_unref(bytes);
    if (!pixbuf)
        return error("icon image could not be made");
    gtk_window_set_icon(m_window, pixbuf);
    g_object_unref(pixbuf);
    return {};
}

GtkShell::GtkShell(const ApplicationContext &context, ShellOptions options, ShellHost &host)
    : m_context(context), m_options(std::move(options)), m_host(host) {}

GtkShell::~GtkShell() = default;

Result<std::unique_ptr<Shell>> Shell::create(const ApplicationContext &context,
                                             ShellOptions options, ShellHost &host) {
    if (!gtk_init_check(nullptr, nullptr))
        return error("cannot open the display (is DISPLAY set?)");
    auto shell = std::make_unique<GtkShell>(context, std::move(options), host);
    TRY(shell->build());
    return std::unique_ptr<Shell>(std::move(shell));
}

WebKitWebContext *GtkShell::make_web_context() {
    // A persistent data manager under the user's data folder keeps local storage across runs.
    std::string data_dir = under(g_get_user_data_dir(), "webview");
    std::string cache_dir = under(g_get_user_cache_dir(), "webview");
    make_private_tree(data_dir, under(g_get_user_data_dir(), ""));
    make_private_tree(cache_dir, under(g_get_user_cache_dir(), ""));
    WebKitWebsiteDataManager *data =
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);

    webkit_web_context_register_uri_scheme(context, "vaxel", serve_request, this, nullptr);
    WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "vaxel");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "vaxel");

    if (m_options.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
    return context;
}

void GtkShell::build_window() {
    const WindowConfig &config = m_context.main_window;
    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(m_window, config.title.c_str());
    gtk_window_set_default_size(m_window, config.width, config.height);
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(m_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (config.centred)
        gtk_window_set_position(m_window, GTK_WIN_POS_CENTER);
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 config.dark ? TRUE : FALSE, nullptr);
    if (!m_context.default_icon_png.empty()) {
        GInputStream *stream = g_memory_input_stream_new_from_data(
            m_context.default_icon_png.data(), gssize(m_context.default_icon_png.size()), nullptr);
        if (GdkPixbuf *icon = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr)) {
            gtk_window_set_icon(m_window, icon);
            g_object_unref(icon);
        }
        g_object_unref(stream);
    }
    g_signal_connect(m_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    m_window_port = std::make_unique<GtkWindowPort>(m_window);
}

Result<void> GtkShell::build() {
    // WebKit's helper processes, started from here until the first page has loaded, keep the
    // file mode mask they start with: what they write is then the user's alone.
    m_saved_mask = ::umask(077);
    m_web_context = make_web_context();
    WebKitUserContentManager *content = webkit_user_content_manager_new();
    install_bridge(content);

    WebKitSettings *settings = webkit_settings_new();
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_webgl(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    set_web_features(settings);
    // Measured under Xvfb with 200 MB of cat, painting on the CPU: composited, the terminal
    // writes 17.5 MB/s; without compositing (policy NEVER) one idle session needs about 90 MB
    // less PSS (349 against about 440 MB), but the terminal writes only 9.2 MB/s and the
    // empty page's floor falls as much, so the ratio of the two stays. The terminal's speed
    // decides.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);

    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_web_context,
                                          "user-content-manager", content, "settings", settings,
                                          "is-controlled-by-automation",
                                          m_options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_view, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(m_view, "create", G_CALLBACK(on_create_view), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(load_changed), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(web_process_terminated), this);
    m_events.attach(m_view, m_delivery_key);
    install_file_drop();

    build_window();
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    return {};
}

// Sessions belong to the page that opened them: a new load of the page ends them, so none is
// left running that no page knows.
void GtkShell::on_load_changed(WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_FINISHED && m_saved_mask) {
        ::umask(*m_saved_mask);
        m_saved_mask.reset();
    }
    if (event == WEBKIT_LOAD_STARTED && m_page_committed)
        m_host.on_page_lost();
    if (event == WEBKIT_LOAD_COMMITTED)
        m_page_committed = true;
}

void GtkShell::on_web_process_terminated() {
    m_host.on_page_lost();
    m_page_committed = false;
    // Bring the page back rather than leave an empty window, but not in a loop of crashes.
    gint64 now = g_get_monotonic_time();
    if (now - m_last_crash_us > 60 * G_USEC_PER_SEC)
        m_recent_crashes = 0;
    m_last_crash_us = now;
    if (++m_recent_crashes <= 3)
        webkit_web_view_reload(m_view);
}

void GtkShell::run() {
    // The start-up hook runs once the window exists and before the page can make any call.
    m_host.on_window_created(*m_window_port, m_events);
    gtk_widget_show_all(GTK_WIDGET(m_window));
    gtk_window_present(m_window);
    std::string uri = std::string(k_app_origin) + "/" + m_context.main_window.content;
    webkit_web_view_load_uri(m_view, uri.c_str());
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
    gtk_main();
}

} // namespace vaxel

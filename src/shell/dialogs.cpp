// The shell functions the page may call: native file choosers, message boxes and the window
// theme. Each answers through the page's reply once the user has chosen.
#include "shell/gtk_shell.h"

#include "base/format.h"

#include <algorithm>

namespace vaxel {

namespace {

// A dialog answers once the user has chosen, long after its message was replied to: the answer
// goes with the events (see reply_later), and nothing of JavaScript is kept meanwhile.
struct PendingAnswer {
    // Not owned: it points at the shell's own event sink, which must still exist when the user
    // answers the dialog.
    PageEventSink *events;
    // A copy, because the caller's string is gone once the message handler has returned and the
    // dialog is still open.
    std::string call_id;
    // Read by the file chooser's handler only, where it picks the answer's shape: an array of
    // paths or a single one.
    bool multiple = false;
};

// Must run while the message's handler does, since it uses up the reply and the JavaScript
// context. The caller owns the result and hands it to a "response" handler, which passes it to
// settle.
PendingAnswer *promise_answer(WebKitScriptMessageReply *reply, JSCContext *js,
                              PageEventSink &events, const std::string &call_id) {
    reply_later(reply, js);
    return new PendingAnswer{&events, call_id};
}

// Ends the promise and frees it, so it may run only once for each pending answer, and the handler
// must not touch the pointer afterwards.
void settle(PendingAnswer *pending, const Result<Json> &result) {
    pending->events->answer(pending->call_id, result);
    delete pending;
}

// A missing key and a value of another type both read as an empty string, so callers need no error
// path for them.
std::string text_of(const Json &options, const char *key) {
    auto it = options.find(key);
    return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true counts: the string "true" or the number 1 reads as false.
bool flag_of(const Json &options, const char *key) {
    auto it = options.find(key);
    return it != options.end() && it->is_boolean() && it->get<bool>();
}

// "png" becomes "*.[pP][nN][gG]", so the filter matches any letter case.
std::string any_case_pattern(const std::string &extension) {
    std::string pattern = "*.";
    for (char c : extension) {
        char lower = char(g_ascii_tolower(c)), upper = char(g_ascii_toupper(c));
        if (lower != upper) {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            // Glob characters go in brackets to stand for themselves, so an extension of "a?"
            // gives "*.[aA][?]". Digits and dots have no case and pass through unchanged: "7z"
            // gives "*.7[zZ]".
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void add_filters(GtkFileChooser *chooser, const Json &options) {
    auto filters = options.find("filters");
    if (filters == options.end() || !filters->is_array())
        return;
    for (const auto &item : *filters) {
        if (!item.is_object())
            continue;
        // The new filter's reference is floating; the chooser takes it over when the filter is
        // added, so nothing is released here.
        GtkFileFilter *filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, text_of(item, "name").c_str());
        if (auto exts = item.find("extensions"); exts != item.end() && exts->is_array()) {
            for (const auto &ext : *exts) {
                if (!ext.is_string())
                    continue;
                std::string e = ext.get<std::string>();
                // "*" alone means every file, also names without a dot. Through any_case_pattern
                // it would become "*.[*]" and match only names ending in a literal star.
                gtk_file_filter_add_pattern(filter, e == "*" ? "*" : any_case_pattern(e).c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

void apply_default_path(GtkFileChooser *chooser, const std::string &path, bool saving) {
    if (path.empty())
        return;
    // An existing folder is opened as it is. Without this case "/home/u/docs" would be split into
    // "/home/u" and a suggested file name "docs".
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    gchar *dir = g_path_get_dirname(path.c_str());
    gchar *base = g_path_get_basename(path.c_str());
    // A relative path has no known folder: for "a.txt" the directory part is just ".". When
    // saving, its name is still suggested below; when opening, it changes nothing.
    if (g_path_is_absolute(path.c_str()))
        gtk_file_chooser_set_current_folder(chooser, dir);
    if (saving)
        gtk_file_chooser_set_current_name(chooser, base);
    else if (g_path_is_absolute(path.c_str()))
        gtk_file_chooser_set_filename(chooser, path.c_str());
    g_free(dir);
    g_free(base);
}

void on_chooser_response(GtkNativeDialog *dialog, gint response, gpointer data) {
    auto *pending = static_cast<PendingAnswer *>(data);
    // Stays null when the user cancels, also for a multiple choice, so the page can tell that from
    // a list of paths.
    Json result = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
        if (pending->multiple) {
            result = Json::array();
            GSList *names = gtk_file_chooser_get_filenames(chooser);
            for (GSList *it = names; it; it = it->next) {
                result.push_back(static_cast<const char *>(it->data));
                g_free(it->data);
            }
            g_slist_free(names);
        } else if (gchar *name = gtk_file_chooser_get_filename(chooser)) {
            result = name;
            g_free(name);
        }
    }
    settle(pending, result);
    g_object_unref(dialog);
}

void on_message_response(GtkDialog *dialog, gint response, gpointer data) {
    auto *pending = static_cast<PendingAnswer *>(data);
    // Closing the window or pressing Escape gives another response code and so counts as "Cancel",
    // even on a box that has only an OK button.
    bool ok = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
    settle(pending, Json(ok ? "Ok" : "Cancel"));
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

} // namespace

void GtkShell::run_shell_function(std::string_view name, const Json &args,
                                  WebKitScriptMessageReply *reply, JSCContext *js,
                                  const std::string &call_id) {
    // The list is checked before any argument is read, and the name must match an entry exactly. A
    // refusal goes back as the immediate reply, as the handler is still running.
    const auto &allowed = m_context.allowed_shell_functions;
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
        reply_with(reply, js, error(fill("{} not allowed on window main", name)));
        return;
    }
    Json options = args.is_object() && args.contains("options") && args["options"].is_object()
                       ? args["options"]
                       : Json::object();

    if (name == "plugin:dialog|open" || name == "plugin:dialog|save") {
        bool saving = name == "plugin:dialog|save";
        // A save dialog ignores "directory", and "multiple" below, so its answer is one path or
        // null.
        bool directory = !saving && flag_of(options, "directory");
        GtkFileChooserAction action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
        std::string title = text_of(options, "title");
        GtkFileChooserNative *dialog = gtk_file_chooser_native_new(
            title.c_str(), m_window, action, saving ? "保存" : "打开", "取消");
        GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
        bool multiple = !saving && flag_of(options, "multiple");
        gtk_file_chooser_set_select_multiple(chooser, multiple);
        if (saving)
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        add_filters(chooser, options);
        apply_default_path(chooser, text_of(options, "defaultPath"), saving);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        // From here the call is answered through the events. The handler is connected before the
        // dialog is shown, and showing it returns at once: the main loop goes on running while the
        // user chooses.
        PendingAnswer *pending = promise_answer(reply, js, m_events, call_id);
        pending->multiple = multiple;
        g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
        return;
    }

    if (name == "plugin:dialog|message") {
        // Unlike the choosers, the message box takes its fields from the arguments themselves, not
        // from a nested "options" object.
        Json source = args.is_object() ? args : Json::object();
        std::string message = text_of(source, "message");
        std::string title = text_of(source, "title");
        std::string kind = text_of(source, "kind");
        bool ok_cancel = text_of(source, "buttons") == "OkCancel";
        // The kind wins over the buttons: an "error" with "OkCancel" keeps the error type and
        // still gets both buttons. The question type is used only when no such kind is given.
        GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                              : kind == "warning" ? GTK_MESSAGE_WARNING
                              : ok_cancel         ? GTK_MESSAGE_QUESTION
                                                  : GTK_MESSAGE_INFO;
        GtkWidget *dialog = gtk_message_dialog_new(
            m_window, GTK_DIALOG_MODAL, type, ok_cancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK,
            "%s", message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), title.empty() ? "Vaxel SSH" : title.c_str());
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        PendingAnswer *pending = promise_answer(reply, js, m_events, call_id);
        g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
        gtk_widget_show(dialog);
        return;
    }

    if (name == "plugin:window|set_theme") {
        std::string theme = args.is_object() ? text_of(args, "theme") : std::string();
        // Anything but "light", including a missing theme, selects dark. The setting belongs to
        // GTK's default settings object, so it affects the dialogs as well as the main window.
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     theme == "light" ? FALSE : TRUE, nullptr);
        reply_with(reply, js, Json(nullptr));
        return;
    }

    // Reached by a name that the list allows but no branch above handles; the page gets the same
    // error as for a name not on the list.
    reply_with(reply, js, error(fill("{} not allowed on window main", name)));
}

} // namespace vaxel

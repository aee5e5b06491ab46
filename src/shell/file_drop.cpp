// Files dragged in from another program. WebKitGTK hands the page such a drop with no files
// and no URI list, so the shell takes it: the local paths and the drop point go to the page as
// "window-file-drop", and the page decides what the drop means (only the file panel takes
// one). Drags that start inside the page are left to WebKit.
#include "shell/gtk_shell.h"

#include <string>
#include <vector>

namespace vaxel {

namespace {

struct DropState {
    GtkShell *shell;
    bool waiting_for_data = false;
    int x = 0;
    int y = 0;
};

bool from_outside(GdkDragContext *context) {
    return gtk_drag_get_source_widget(context) == nullptr;
}

GdkAtom uri_list_target(GtkWidget *widget, GdkDragContext *context) {
    GtkTargetList *targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(targets, 0);
    GdkAtom atom = gtk_drag_dest_find_target(widget, context, targets);
    gtk_target_list_unref(targets);
    return atom;
}

gboolean on_drag_drop(GtkWidget *widget, GdkDragContext *context, gint x, gint y, guint time,
                      gpointer data) {
    auto *state = static_cast<DropState *>(data);
    if (!from_outside(context))
        return FALSE;
    GdkAtom target = uri_list_target(widget, context);
    if (target == GDK_NONE)
        return FALSE;
    state->waiting_for_data = true;
    state->x = x;
    state->y = y;
    gtk_drag_get_data(widget, context, target, time);
    // Handled here: WebKit would otherwise open the file in the view.
    g_signal_stop_emission_by_name(widget, "drag-drop");
    return TRUE;
}

void on_drag_data_received(GtkWidget *widget, GdkDragContext *context, gint, gint,
                           GtkSelectionData *selection, guint, guint time, gpointer data) {
    auto *state = static_cast<DropState *>(data);
    if (!state->waiting_for_data)
        return; // a data request of WebKit's own (for the page's drag events)
    state->waiting_for_data = false;
    g_signal_stop_emission_by_name(widget, "drag-data-received");

    Json paths = Json::array();
    if (gchar **uris = gtk_selection_data_get_uris(selection)) {
        for (gchar **uri = uris; *uri; ++uri) {
            // Only local files: a remote URI has no path the back end could read.
            if (gchar *path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                if (g_utf8_validate(path, -1, nullptr))
                    paths.push_back(std::string(path));
                g_free(path);
            }
        }
        g_strfreev(uris);
    }
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    if (paths.empty())
        return;
    state->shell->events().emit("window-file-drop",
                                Json{{"paths", std::move(paths)}, {"x", state->x}, {"y", state->y}},
                                nullptr);
}

} // namespace

void GtkShell::install_file_drop() {
    auto *state = new DropState{this};
    GtkWidget *view = GTK_WIDGET(m_view);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), state);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), state);
    g_object_set_data_full(G_OBJECT(view), "vaxel-file-drop", state,
                           [](gpointer p) { delete static_cast<DropState *>(p); });
}

} // namespace vaxel

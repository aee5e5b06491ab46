#include "shell/main_thread.h"

#include <glib.h>

namespace vaxel {

namespace {
gboolean run_task(gpointer data) {
    auto *task = static_cast<std::function<void()> *>(data);
    (*task)();
    return G_SOURCE_REMOVE;
}
void free_task(gpointer data) {
    delete static_cast<std::function<void()> *>(data);
}
} // namespace

void post_to_main(std::function<void()> task) {
    // Idle sources of one priority run in the order they were added.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                    free_task);
}

} // namespace vaxel

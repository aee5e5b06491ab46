/*
 * Assembles the fixed application context: package data, main window, icon, allowed shell
 * functions and front-end files. run_context_creation_thread runs the builder on its own thread
 * and passes the result back through a local slot. It returns only after the join, and ends the
 * process if there is no context to return.
 */
#include "lib/app_context_builder.h"

#include "base/app_identity.h"
#include "lib/app_icon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pthread.h>

namespace vaxel {

ApplicationContext build_application_context() {
    ApplicationContext context;
    context.package = {"Vaxel SSH", "0.9.2", std::string(k_app_identifier),
                       "Vaxel SSH - a fast, secure cross-platform SSH terminal", "vaxel-ssh"};
    context.main_window = {"main", "index.html", "Vaxel SSH", 1320, 840, 1024, 640, true, true};
    auto icon = default_app_icon_png();
    // Copies the icon's bytes, so the context does not depend on the span.
    context.default_icon_png.assign(icon.begin(), icon.end());
    context.allowed_shell_functions = {"plugin:dialog|message", "plugin:dialog|open",
                                       "plugin:dialog|save", "plugin:window|set_theme"};
    context.files = embedded_frontend_files();
    return context;
}

ApplicationContext run_context_creation_thread() {
    // Lives on this function's stack while the other thread writes to it; the join must come
    // before any read or return.
    std::optional<ApplicationContext> slot;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
    pthread_t thread;
    // pthread_create returns its error number and does not set errno, hence strerror(failed)
    // below.
    int failed = pthread_create(
        &thread, &attributes,
        [](void *out) -> void * {
            static_cast<std::optional<ApplicationContext> *>(out)->emplace(
                build_application_context());
            return nullptr;
        },
        &slot);
    pthread_attr_destroy(&attributes);
    if (failed) {
        std::fprintf(stderr, "failed to spawn a thread with an 8 MiB stack: %s\n",
                     std::strerror(failed));
        std::abort();
    }
    pthread_join(thread, nullptr);
    if (!slot) {
        std::fputs("the application context was not created\n", stderr);
        std::exit(101);
    }
    return std::move(*slot);
}

} // namespace vaxel

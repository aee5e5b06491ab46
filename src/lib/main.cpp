/*
 * Sets up the heap, the web process environment and the HTTP client before the application runs;
 * `--automation` is the one argument acted on.
 */
#include "ai/ai.h"
#include "base/memory.h"
#include "lib/run_application.h"
#include "shell/shell.h"

#include <cstring>

int main(int argc, char **argv) {
    vaxel::configure_heap();
    vaxel::prepare_web_process_environment();
    vaxel::start_http_client();
    vaxel::RunOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0)
            options.automation = true;
    }
    return vaxel::run_application(options);
}

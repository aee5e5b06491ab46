#include "shell/shell.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace vaxel {

namespace {

constexpr const char *k_cpu_painting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

bool has_gpu_render_node() {
    if (std::getenv("LIBGL_ALWAYS_SOFTWARE"))
        return false;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        std::string name = entry.path().filename().string();
        if (std::string_view(name).starts_with("renderD") &&
            ::access(entry.path().c_str(), R_OK | W_OK) == 0)
            return true;
    }
    return false;
}

} // namespace

void prepare_web_process_environment() {
    // With no GPU, WebKit's GPU painting of the page runs on the software rasterizer: measured
    // under Xvfb, that costs the page's process about 300 ms of CPU before the first frame,
    // slows the terminal's output and keeps its tiles as textures. Painting on the CPU and
    // compositing as before avoids all three. A value the user set stands.
    if (std::getenv(k_cpu_painting) || has_gpu_render_node())
        return;
    ::setenv(k_cpu_painting, "1", 0);
}

} // namespace vaxel

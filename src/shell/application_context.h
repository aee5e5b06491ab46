// The fixed configuration the window shell runs with: package information, the one window, the
// default icon, the shell functions the page may call, and the embedded front-end files.
#pragma once

#include "shell/embedded_files.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vaxel {

struct PackageInfo {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string description;
    std::string package_name;
};

struct WindowConfig {
    std::string label;
    std::string content; // path of the page among the embedded files
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool centred = true;
    bool dark = true;
};

struct ApplicationContext {
    PackageInfo package;
    WindowConfig main_window;
    std::vector<std::uint8_t> default_icon_png; // empty: no default icon
    std::vector<std::string> allowed_shell_functions;
    std::span<const EmbeddedFile> files;
};

} // namespace vaxel

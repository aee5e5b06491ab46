#include "sftp/remote_path.h"

#include "base/text.h"

namespace vaxel {

bool is_valid_entry_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string_view trim_trailing_slashes(std::string_view path) {
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

std::optional<std::string> parent_remote_path(std::string_view path) {
    path = trim_trailing_slashes(path);
    if (path.empty())
        return std::nullopt;
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(".");
    if (slash == 0)
        return std::string("/");
    return std::string(path.substr(0, slash));
}

std::string join_remote_path(std::string_view folder, std::string_view name) {
    std::string path(trim_trailing_slashes(folder));
    path.push_back('/');
    path.append(name);
    return path;
}

std::string_view last_remote_component(std::string_view path) {
    path = trim_trailing_slashes(path);
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace vaxel

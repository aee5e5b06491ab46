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

std::string to_valid_utf8(std::string_view text) {
    if (is_valid_utf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = next_code_point(text, pos);
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xc0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            out.push_back(char(0xe0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else {
            out.push_back(char(0xf0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3f)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(char(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

} // namespace vaxel

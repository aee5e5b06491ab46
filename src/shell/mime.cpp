/*
 * Picks the Content-Type text for a path from a fixed table, looking only at the last extension of
 * the file name and ignoring ASCII case. Whatever the table doesn't list is served as plain bytes.
 */
#include "shell/shell.h"

#include <array>
#include <utility>

namespace vaxel {

std::string_view mime_type_for_path(std::string_view path) {
    // Suffixes must be lower case and keep their dot, since only the path's side is lowered before
    // comparing. The views point at literals, so a result stays valid after the call.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> k_types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
    }};
    // Cutting the directory off first keeps a dot in a folder name from counting: "a.b/README" has
    // no extension, while "lib/app.min.JS" gives ".JS" and matches ".js".
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return "application/octet-stream";
    auto ext = name.substr(dot);
    for (const auto &[suffix, type] : k_types) {
        if (suffix.size() != ext.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < ext.size() && same; ++i) {
            char c = ext[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            same = c == suffix[i];
        }
        if (same)
            return type;
    }
    return "application/octet-stream";
}

} // namespace vaxel

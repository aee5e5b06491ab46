/*
 * Turns a local image file into a data URL that holds its type and its base64 bytes.
 * read_background_image takes the path from the arguments, lets background_image_data_url do the
 * checks and the read, and answers through `respond` exactly once, with the URL or an error. The
 * type comes from the file name's extension, not from the content.
 */
#include "background/appearance.h"
#include "background/messages.h"
#include "base/base64.h"
#include "base/format.h"
#include "base/private_file.h"
#include "base/text.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaxel {

namespace {

// The text after the last full stop of the file name; a name that only starts with one (a
// hidden file) has none.
std::string extension_of(std::string_view path) {
    // Only the last path part is searched, so the dot in "/a.b/photo" is not taken for an
    // extension, while "/a.b/photo.PNG" gives "png".
    auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return "";
    std::string_view ext = name.substr(dot + 1);
    if (!is_valid_utf8(ext))
        return "";
    return ascii_lower(ext);
}

std::string_view mime_for(std::string_view ext) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> k_types = {{
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"bmp", "image/bmp"},
        {"avif", "image/avif"},
    }};
    // An exact comparison is enough because extension_of has already lowered the case. An empty
    // extension matches nothing and ends as unsupported, like an unknown one.
    for (auto [e, mime] : k_types) {
        if (e == ext)
            return mime;
    }
    return "";
}

} // namespace

Result<std::string> background_image_data_url(const std::string &path) {
    struct stat info {};
    // stat follows links, so a link to an image is judged by its target.
    if (::stat(path.c_str(), &info) != 0)
        return error(fill(background_text::k_image_stat_failed, path, system_error_text(errno)));
    // Checked before the read, which could block on a pipe or fail on a folder.
    if (!S_ISREG(info.st_mode))
        return error(std::string(background_text::k_image_not_file));
    if (info.st_size == 0)
        return error(std::string(background_text::k_image_empty));
    // A file of exactly 33554432 bytes still passes; one byte more is refused.
    if (std::uint64_t(info.st_size) > k_background_image_limit)
        return error(std::string(background_text::k_image_too_large));
    std::string_view mime = mime_for(extension_of(path));
    if (mime.empty())
        return error(std::string(background_text::k_image_bad_format));
    std::string bytes;
    bytes.reserve(std::size_t(info.st_size));
    if (int failed = read_file_bounded(path, k_background_image_limit, bytes))
        return error(fill(background_text::k_image_read_failed, path, system_error_text(failed)));
    // The file may have grown since stat, so the limit is applied again to what was really read.
    if (bytes.size() > k_background_image_limit)
        return error(std::string(background_text::k_image_too_large));
    std::string url = "data:";
    url.append(mime);
    url.append(";base64,");
    url.append(encode_base64(bytes));
    return url;
}

void read_background_image(AppHandle, CommandArgs args, Responder respond) {
    auto path = args.path("path");
    if (!path.has_value()) {
        respond(path.release_error());
        return;
    }
    // The blocking calls run on this worker, as the reads are short and bounded.
    auto url = background_image_data_url(path.value());
    if (!url.has_value()) {
        respond(url.release_error());
        return;
    }
    respond(Json(url.release_value()));
}

} // namespace vaxel

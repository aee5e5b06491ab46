// The front end's files, brotli-compressed inside the executable by a generated table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vaxel {

struct EmbeddedFile {
    std::string_view path; // "/index.html", "/assets/..."
    const std::uint8_t *data;
    std::size_t size;          // compressed
    std::size_t original_size; // after decompression
};

std::span<const EmbeddedFile> embedded_frontend_files();

} // namespace vaxel

// The appearance commands: the window icon's face and the background image reader.
#pragma once

#include "base/command_args.h"
#include "state/app_handle.h"

#include <string>

namespace vaxel {

// Sync: sets the calling window's icon to one of the nine faces.
Result<Json> set_app_icon(AppHandle &app, const CommandArgs &args);

// Async: answers with "data:<mime>;base64,<bytes>" for a local image file.
void read_background_image(AppHandle app, CommandArgs args, Responder respond);

// The checks and the read of read_background_image, blocking, on the calling thread.
Result<std::string> background_image_data_url(const std::string &path);

inline constexpr std::uint64_t k_background_image_limit = 33554432; // 32 MiB

} // namespace vaxel

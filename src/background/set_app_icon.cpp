/*
 * Sets the calling window's icon by looking up the pixels for the given mood name and passing them
 * on as a square image; an empty lookup is how an unknown name shows.
 */
#include "background/appearance.h"
#include "background/faces.h"
#include "background/messages.h"
#include "base/format.h"

namespace vaxel {

Result<Json> set_app_icon(AppHandle &app, const CommandArgs &args) {
    if (!app.window)
        return error(std::string(background_text::k_not_a_window));
    std::string mood = TRY(args.text("mood"));
    auto rgba = face_rgba(mood);
    if (rgba.empty())
        return error(fill(background_text::k_unknown_face, mood));
    TRY(app.window->set_icon_rgba(rgba, k_face_size, k_face_size));
    return Json(nullptr);
}

} // namespace vaxel

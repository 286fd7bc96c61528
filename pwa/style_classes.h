#pragma once

// Classes that the shell's own style sheet ("/app.css") defines for components to use.

namespace pwa {

// The default menu button: a 24-pixel glyph with 12 by 18 pixels of padding, in the current
// text colour, dodger blue with a pointer cursor under the mouse.
inline constexpr const char* menu_button_class = "pwa-menu-button";

}  // namespace pwa

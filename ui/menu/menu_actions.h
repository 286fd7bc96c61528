#pragma once

// What the menu asks of the page around it: posted as its narrow overlay opens and closes, so
// that the page hides its main column under the overlay and shows it again afterwards.

namespace ui::actions {

inline constexpr const char* right_hide = "right-hide";
inline constexpr const char* right_show = "right-show";

}  // namespace ui::actions

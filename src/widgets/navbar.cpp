/*
 * Gives the responsive menu two separate main menus, for pane and overlay.
 */
#include "src/widgets/navbar.h"

#include "src/widgets/main_menu.h"
#include "ui/menu/menu.h"

namespace orbelune {

navbar newNavbar() {
  return {};
}

pwa::Node navbar::render() {
  return ui::Menu().PaneWidth(250).Menu(newMenu()).HamburgerMenu(newMenu());
}

}  // namespace orbelune

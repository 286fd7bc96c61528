#pragma once

// A navigation menu in two layouts, chosen by the window's width: a side pane on wide windows,
// and on narrow ones a menu button that opens an overlay. While the overlay is open the page's
// main column is asked to hide ("right-hide"), and to show again when it closes ("right-show").

#include <string>
#include <string_view>

#include "pwa/component.h"
#include "pwa/context.h"
#include "pwa/event.h"

namespace ui {

// Windows narrower than this get the narrow layout.
inline constexpr int wide_layout_min_width = 914;

class IMenu : public pwa::Component {
 public:
  virtual IMenu& ID(std::string id) = 0;
  virtual IMenu& Class(const char* added) = 0;
  virtual IMenu& PaneWidth(int pixels) = 0;
  virtual IMenu& HamburgerButton(const pwa::Node& button) = 0;
  template <class... Elements>
  IMenu& HamburgerMenu(Elements&&... elements) {
    return set_hamburger_menu(pwa::nodes(std::forward<Elements>(elements)...));
  }
  template <class... Elements>
  IMenu& Menu(Elements&&... elements) {
    return set_menu(pwa::nodes(std::forward<Elements>(elements)...));
  }

 protected:
  virtual IMenu& set_hamburger_menu(pwa::Nodes elements) = 0;
  virtual IMenu& set_menu(pwa::Nodes elements) = 0;
};

class responsiveMenu final : public pwa::ComponentOf<responsiveMenu, IMenu> {
 public:
  std::string Iid;
  std::string Iclass;
  int Ipanewidth = 0;
  pwa::Node IhamburgerButton;
  pwa::Nodes IhamburgerMenu;
  pwa::Nodes Imenu;
  bool hideMenu = false;
  bool showHamburgerMenu = false;
  int width = 0;

  static auto configuration() {
    return pwa::fields(&responsiveMenu::Iid, &responsiveMenu::Iclass, &responsiveMenu::Ipanewidth,
                       &responsiveMenu::IhamburgerButton, &responsiveMenu::IhamburgerMenu,
                       &responsiveMenu::Imenu);
  }

  IMenu& ID(std::string id) override;
  IMenu& Class(const char* added) override;
  IMenu& PaneWidth(int pixels) override;
  IMenu& HamburgerButton(const pwa::Node& button) override;

  void on_pre_render(pwa::Context& context) override { refresh(context); }
  void on_mount(pwa::Context& context) override { refresh(context); }
  void on_resize(pwa::Context& context) override { refresh(context); }
  void on_update(pwa::Context& context) override { refresh(context); }

  void refresh(pwa::Context& context);
  void onHamburgerButtonClick(pwa::Context& context, pwa::Event& event);
  void hideHamburgerMenu(pwa::Context& context, pwa::Event& event);
  pwa::Node render() override;

 protected:
  IMenu& set_hamburger_menu(pwa::Nodes elements) override;
  IMenu& set_menu(pwa::Nodes elements) override;
};

responsiveMenu Menu();

std::string pxToString(int pixels);

}  // namespace ui

#include "ui/menu/menu.h"

#include "pwa/base/text.h"
#include "pwa/style_classes.h"
#include "ui/menu/menu_actions.h"

namespace ui {

using pwa::Action;
using pwa::append_class;
using pwa::Context;
using pwa::div;
using pwa::Event;
using pwa::menu_button_class;
using pwa::Node;
using pwa::Nodes;
using pwa::nodes;
using pwa::when;

responsiveMenu Menu() {
  return {};
}

std::string pxToString(int pixels) {
  return pwa::decimal(pixels) + "px";
}

IMenu& responsiveMenu::ID(std::string id) {
  Iid = std::move(id);
  return *this;
}

IMenu& responsiveMenu::Class(const char* added) {
  append_class(Iclass, added);
  return *this;
}

IMenu& responsiveMenu::PaneWidth(int pixels) {
  if (pixels > 0) Ipanewidth = pixels;
  return *this;
}

IMenu& responsiveMenu::HamburgerButton(const Node& button) {
  auto remaining = nodes(button);
  if (!remaining.empty()) IhamburgerButton = remaining.front();
  return *this;
}

IMenu& responsiveMenu::set_hamburger_menu(Nodes elements) {
  IhamburgerMenu = std::move(elements);
  return *this;
}

IMenu& responsiveMenu::set_menu(Nodes elements) {
  Imenu = std::move(elements);
  return *this;
}

void responsiveMenu::refresh(Context& context) {
  int current = context.window_width();
  bool narrow = current < wide_layout_min_width;
  if (narrow == hideMenu && current == width) return;
  hideMenu = narrow;
  width = current;
  // Widening past the threshold closes an open overlay, so the main column comes back too.
  if (!narrow && showHamburgerMenu) {
    showHamburgerMenu = false;
    context.post_action(Action(actions::right_show));
  }
  context.defer([](Context& deferred) { deferred.resize_children(); });
}

void responsiveMenu::onHamburgerButtonClick(Context& context, Event&) {
  showHamburgerMenu = true;
  context.post_action(Action(actions::right_hide));
}

void responsiveMenu::hideHamburgerMenu(Context& context, Event&) {
  showHamburgerMenu = false;
  context.post_action(Action(actions::right_show));
}

Node responsiveMenu::render() {
  auto shown = [](bool on) { return std::string(on ? "block" : "none"); };
  std::string wide = shown(!hideMenu);
  return div()
      .id(Iid)
      .cls(Iclass)
      .style("height", "100%")
      .body(div()
                .style("display", wide)
                .style("width", "100%")
                .style("height", "100%")
                .style("overflow", "hidden")
                .body(div()
                          .style("position", "relative")
                          .style("display", wide)
                          .style("flex-shrink", "0")
                          .style("flex-basis", pxToString(Ipanewidth))
                          .style("overflow", "hidden")
                          .body(Imenu)),
            div()
                .style("display", shown(hideMenu && !IhamburgerMenu.empty()))
                .style("position", "absolute")
                .style("top", "0")
                .style("left", "0")
                .style("cursor", "pointer")
                .on_click([this](Context& c, Event& e) { onHamburgerButtonClick(c, e); })
                .body(IhamburgerButton,
                      when(IhamburgerButton.empty(),
                           [] { return div().cls(menu_button_class).text("\u2630"); })),
            div()
                .style("display", shown(hideMenu && showHamburgerMenu))
                .style("position", "relative")
                .style("width", "100%")
                .style("height", "100%")
                .style("overflow", "hidden")
                .on_click([this](Context& c, Event& e) { hideHamburgerMenu(c, e); })
                .body(IhamburgerMenu));
}

}  // namespace ui

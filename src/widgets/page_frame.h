#pragma once

// The frame of every page: the header on top, the left column with the navigation bar and the
// page's blocks, and the main column, which hides while the narrow menu's overlay is open.

#include <string>
#include <string_view>

#include "pwa/action.h"
#include "pwa/component.h"
#include "pwa/context.h"

namespace orbelune {

class page final : public pwa::ComponentOf<page> {
 public:
  std::string Ititle;
  std::string IbackgroundClass;
  pwa::Nodes Ibackground;
  pwa::Nodes IleftBar;
  pwa::Nodes Imain;
  bool hideRightContent = false;

  static auto configuration() {
    return pwa::fields(&page::Ititle, &page::IbackgroundClass, &page::Ibackground, &page::IleftBar,
                       &page::Imain);
  }

  page& Title(const char* text);
  page& BackgroundClass(const char* added);
  template <class... Elements>
  page& Background(Elements&&... elements) {
    Ibackground = pwa::nodes(std::forward<Elements>(elements)...);
    return *this;
  }
  template <class... Elements>
  page& LeftBar(Elements&&... elements) {
    IleftBar = pwa::nodes(std::forward<Elements>(elements)...);
    return *this;
  }
  template <class... Elements>
  page& Main(Elements&&... elements) {
    Imain = pwa::nodes(std::forward<Elements>(elements)...);
    return *this;
  }

  void on_mount(pwa::Context& context) override;
  void on_update(pwa::Context& context) override;
  void hideRight(pwa::Context& context, const pwa::Action& action);
  void showRight(pwa::Context& context, const pwa::Action& action);
  pwa::Node render() override;
};

page newPage();

// The "display" value for a column that is hidden or not.
std::string visible(bool hidden);

}  // namespace orbelune

#include "src/page.h"

#include "src/header.h"
#include "src/navbar.h"

using namespace pwa;

page newPage() {
  return {};
}

page& page::Title(std::string text) {
  Ititle = std::move(text);
  return *this;
}

page& page::BackgroundClass(std::string_view added) {
  append_class(IbackgroundClass, added);
  return *this;
}

void page::on_mount(Context& context) {
  context.handle_action("right-hide", [this](Context& c, const Action& a) { hideRight(c, a); });
  context.handle_action("right-show", [this](Context& c, const Action& a) { showRight(c, a); });
}

void page::hideRight(Context&, const Action&) {
  hideRightContent = true;
}

void page::showRight(Context&, const Action&) {
  hideRightContent = false;
}

std::string visible(bool hidden) {
  return hidden ? "none" : "block";
}

Node page::render() {
  if (IbackgroundClass.empty()) IbackgroundClass = "background";
  return div().cls("main").body(
      newHeader(), div().cls("left").body(newNavbar(), IleftBar),
      div().style("display", visible(hideRightContent)).cls("right").id("right").body(Imain));
}

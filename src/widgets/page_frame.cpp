/*
 * Lays out a page and hands the window its title and background. Mounting and updating both push
 * those two, while the right_hide and right_show actions set the flag from which render takes the
 * main column's display.
 */
#include "src/widgets/page_frame.h"

#include "pwa/html/writer.h"
#include "src/actions.h"
#include "src/widgets/header.h"
#include "src/widgets/navbar.h"

namespace orbelune {

using pwa::Action;
using pwa::append_class;
using pwa::Context;
using pwa::div;
using pwa::Node;
using pwa::write_html;

page newPage() {
  return {};
}

page& page::Title(const char* text) {
  Ititle = text;
  return *this;
}

page& page::BackgroundClass(const char* added) {
  // Calls add up. The first added class also displaces the default "background", which is used
  // only when none was given.
  append_class(IbackgroundClass, added);
  return *this;
}

namespace {

// In the browser the frame's title names the document and its background fills the window.
void show_title_and_background(page& frame, Context& context) {
  context.set_document_title(frame.Ititle);
  std::string background;
  // Written out as HTML text, since set_background is given a string, not nodes.
  for (const auto& element : frame.Ibackground) write_html(background, element, context);
  context.set_background(frame.IbackgroundClass.empty() ? "background" : frame.IbackgroundClass,
                         background);
}

}  // namespace

void page::on_update(Context& context) {
  // An update may bring another title or background, which render does not pass on to the window.
  show_title_and_background(*this, context);
}

void page::on_mount(Context& context) {
  show_title_and_background(*this, context);
  context.handle_action(actions::right_hide,
                        [this](Context& c, const Action& a) { hideRight(c, a); });
  context.handle_action(actions::right_show,
                        [this](Context& c, const Action& a) { showRight(c, a); });
}

void page::hideRight(Context&, const Action&) {
  hideRightContent = true;
}

void page::showRight(Context&, const Action&) {
  hideRightContent = false;
}

// The argument says hidden, not visible: visible(true) gives "none".
std::string visible(bool hidden) {
  return hidden ? "none" : "block";
}

Node page::render() {
  // The right column is hidden by style only, so the main blocks stay part of the rendered tree.
  return div().cls("main").body(
      newHeader(), div().cls("left").body(newNavbar(), IleftBar),
      div().style("display", visible(hideRightContent)).cls("right").id("right").body(Imain));
}

}  // namespace orbelune

/*
 * Builds the navigation links and the update notice. on_app_update copies the framework's flag,
 * render shows the notice while it is set, and a click on it reloads the page.
 */
#include "src/widgets/main_menu.h"

namespace orbelune {

using pwa::a;
using pwa::Context;
using pwa::div;
using pwa::Event;
using pwa::img;
using pwa::li;
using pwa::Node;
using pwa::span;
using pwa::ul;
using pwa::when;

menu newMenu() {
  return {};
}

void menu::on_app_update(Context& context) {
  updateAvailable = context.app_update_available();
}

void menu::onUpdateClick(Context& context, Event&) {
  context.reload();
}

Node menu::render() {
  // The Blog entry is built by hand as a hidden list item: it stays in the markup but is not
  // displayed.
  return div().cls("block").cls("navbar").body(
      ul().body(newMenuLink().Link("/").Text("Home"), newMenuLink().Link("/about").Text("About"),
                newMenuLink().Link("/galaxies").Text("Galaxies"),
                newMenuLink().Link("/music").Text("Music"),
                li().style("display", "none").body(a().attr("href", "/blog").text("Blog"))),
      when(updateAvailable, [this] {
        return div()
            .cls("update-div")
            .on_click([this](Context& c, Event& e) { onUpdateClick(c, e); })
            .body(img().attr("src", "/web/static/images/hot1.gif").cls("update-img"),
                  span().cls("update-text").text("Update available! Click here to update!"));
      }));
}

menuLink newMenuLink() {
  return {};
}

menuLink& menuLink::Text(const char* text) {
  // Copied into a std::string, so the caller's pointer need not outlive the call.
  IText = text;
  return *this;
}

menuLink& menuLink::Link(const char* address) {
  ILink = address;
  return *this;
}

Node menuLink::render() {
  // The anchor encloses the whole box, so a click beside the words also follows the link.
  return a()
      .cls("menuitem-link")
      .attr("href", ILink)
      .body(div().cls("menuitem").body(span().cls("menuitem-text").text(IText)));
}

}  // namespace orbelune

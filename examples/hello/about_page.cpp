#include "examples/hello/about_page.h"

#include <string>

#include "pwa/context.h"

namespace hello {

using namespace pwa;

// Runs at the first load and after every navigation to the page.
void AboutPage::on_nav(Context& context) {
  ++visits;
  context.set_document_title("About hello");
}

Node AboutPage::render() {
  return div().cls("about").body(p().text("A small app on pwa/."),
                                 p().cls("visits").text(std::to_string(visits)),
                                 a().attr("href", "/").text("Back"));
}

}  // namespace hello

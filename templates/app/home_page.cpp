/*
 * Builds a div holding a heading and a Counter component.
 */
#include "home_page.h"

#include "counter.h"

namespace newapp {

using namespace pwa;

Node HomePage::render() {
  return div().cls("newapp").body(elem("h1").text("Newapp"), Counter());
}

}  // namespace newapp

/*
 * Renders the site name as fixed text, without state or settings.
 */
#include "src/widgets/header.h"

namespace orbelune {

header newHeader() {
  return {};
}

pwa::Node header::render() {
  return pwa::div().cls("header").text("Orbelune");
}

}  // namespace orbelune

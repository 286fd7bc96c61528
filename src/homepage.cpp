#include "src/homepage.h"

#include "src/page.h"

Homepage NewHomepage() {
  return {};
}

pwa::Node Homepage::render() {
  return newPage().Title("Homepage");
}

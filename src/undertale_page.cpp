#include "src/undertale_page.h"

#include "src/page.h"

UndertalePage NewUndertalePage() {
  return {};
}

pwa::Node UndertalePage::render() {
  return newPage().Title("Undertale");
}

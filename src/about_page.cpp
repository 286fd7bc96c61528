#include "src/about_page.h"

#include "src/page.h"

AboutPage NewAboutPage() {
  return {};
}

pwa::Node AboutPage::render() {
  return newPage().Title("About me");
}

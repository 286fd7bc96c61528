#include "src/galaxies_page.h"

#include "src/page.h"

GalaxiesPage NewGalaxiesPage() {
  return {};
}

pwa::Node GalaxiesPage::render() {
  return newPage().Title("Galaxies");
}

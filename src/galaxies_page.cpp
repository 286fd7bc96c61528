#include "src/galaxies_page.h"

GalaxiesPage NewGalaxiesPage() { return {}; }

pwa::Node GalaxiesPage::render() { return {}; }

#include "src/about_page.h"

AboutPage NewAboutPage() { return {}; }

pwa::Node AboutPage::render() { return {}; }

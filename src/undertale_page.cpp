#include "src/undertale_page.h"

UndertalePage NewUndertalePage() { return {}; }

pwa::Node UndertalePage::render() { return {}; }

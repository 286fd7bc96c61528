#include "src/homepage.h"

Homepage NewHomepage() { return {}; }

pwa::Node Homepage::render() { return {}; }

#include "src/header.h"

header newHeader() {
  return {};
}

pwa::Node header::render() {
  return pwa::div().cls("header").text("Orbelune");
}

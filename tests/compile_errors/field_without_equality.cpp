// A configuration field whose type has no ==.
// reason: configuration_field
#include "pwa/component.h"

struct Colour {
  int red = 0;
};

struct Swatch final : pwa::ComponentOf<Swatch> {
  Colour Icolour;
  static auto configuration() { return pwa::fields(&Swatch::Icolour); }  // error here
  pwa::Node render() override { return pwa::div(); }
};

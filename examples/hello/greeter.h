#pragma once

// One greeting: the name comes from the page (configuration), the waves are the greeter's own
// (state), kept across the page's renders and following the name when the list is reordered.

#include <string>

#include "pwa/component.h"

namespace hello {

class Greeter final : public pwa::ComponentOf<Greeter> {
 public:
  static auto configuration() { return pwa::fields(&Greeter::Iname); }

  Greeter& Name(std::string name);

  pwa::Node render() override;

  std::string Iname;
  int waves = 0;
};

}  // namespace hello

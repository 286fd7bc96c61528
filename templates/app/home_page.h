#pragma once

// The page at "/": a heading and a counter.

#include "pwa/component.h"

namespace newapp {

class HomePage final : public pwa::ComponentOf<HomePage> {
 public:
  pwa::PageHead head() const override { return {"Newapp", "An app on pwa/"}; }
  pwa::Node render() override;
};

}  // namespace newapp

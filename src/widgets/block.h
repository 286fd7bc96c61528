#pragma once

// The boxes pages fill their columns with: a "block" div holding an HTML fragment fetched by
// path (htmlBlock) or elements the page builds (uiBlock).

#include <string>
#include <string_view>

#include "pwa/component.h"

namespace orbelune {

class htmlBlock final : public pwa::ComponentOf<htmlBlock> {
 public:
  std::string Iclass;
  std::string Isrc;
  std::string Iid;

  static auto configuration() {
    return pwa::fields(&htmlBlock::Iclass, &htmlBlock::Isrc, &htmlBlock::Iid);
  }

  htmlBlock& Class(const char* added);
  htmlBlock& ID(std::string id);
  htmlBlock& Src(std::string src);
  // For a literal: one address at the call site, no string built there.
  htmlBlock& Src(const char* src);
  pwa::Node render() override;
};

htmlBlock newHTMLBlock();

class uiBlock final : public pwa::ComponentOf<uiBlock> {
 public:
  std::string Iclass;
  pwa::Nodes Iui;
  std::string Iid;

  static auto configuration() {
    return pwa::fields(&uiBlock::Iclass, &uiBlock::Iui, &uiBlock::Iid);
  }

  uiBlock& Class(const char* added);
  uiBlock& ID(std::string id);
  template <class... Elements>
  uiBlock& UI(Elements&&... elements) {
    Iui = pwa::nodes(std::forward<Elements>(elements)...);
    return *this;
  }
  pwa::Node render() override;
};

uiBlock newUIBlock();

}  // namespace orbelune

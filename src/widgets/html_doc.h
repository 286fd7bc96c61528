#pragma once

// HTML text shown as it is (htmlDoc), and a fragment followed in the state store and shown once
// it has loaded (remoteHTMLDoc).

#include <string>

#include "pwa/component.h"
#include "pwa/context.h"
#include "src/data/fragments.h"

namespace orbelune {

class htmlDoc final : public pwa::ComponentOf<htmlDoc> {
 public:
  std::string Ihtml;

  static auto configuration() { return pwa::fields(&htmlDoc::Ihtml); }

  // Wraps the text in a div, so that any fragment forms one root.
  htmlDoc& HTML(const std::string& text);
  pwa::Node render() override;
};

htmlDoc newHTMLDoc();

class remoteHTMLDoc final : public pwa::ComponentOf<remoteHTMLDoc> {
 public:
  std::string Isrc;
  htmlContent html;

  static auto configuration() { return pwa::fields(&remoteHTMLDoc::Isrc); }

  remoteHTMLDoc& Src(std::string src);
  void load(pwa::Context& context);
  void on_mount(pwa::Context& context) override { load(context); }
  void on_nav(pwa::Context& context) override { load(context); }
  // A new source is loaded at once, so a block that switches fragments shows the new one.
  void on_update(pwa::Context& context) override;
  pwa::Node render() override;

 private:
  std::string loadedSrc;
};

remoteHTMLDoc newRemoteHTMLDoc();

}  // namespace orbelune

#pragma once

// A link to another website with a live "Online"/"Offline" indicator, as the site API reports
// the site at each navigation, and a line of description below.

#include <string>

#include "pwa/component.h"
#include "pwa/context.h"

namespace orbelune {

class linkWithStatus final : public pwa::ComponentOf<linkWithStatus> {
 public:
  std::string Ilink;
  std::string IText;
  pwa::Node ILinkBody;
  bool status = false;

  static auto configuration() {
    return pwa::fields(&linkWithStatus::Ilink, &linkWithStatus::IText, &linkWithStatus::ILinkBody);
  }

  linkWithStatus& Link(const char* address);
  linkWithStatus& LinkBody(pwa::Node body);
  linkWithStatus& LinkText(const char* text);
  linkWithStatus& Text(const char* text);

  void checkStatus(pwa::Context& context);
  void on_nav(pwa::Context& context) override { checkStatus(context); }
  pwa::Node render() override;
};

linkWithStatus newLinkWithStatus();

}  // namespace orbelune

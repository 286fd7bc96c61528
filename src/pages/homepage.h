#pragma once

#include <string>

#include "pwa/base/callback.h"
#include "pwa/component.h"
#include "pwa/context.h"

namespace orbelune {

// "/": the banner panel, the introduction and the guestbook, whose comments it sends.
class Homepage final : public pwa::ComponentOf<Homepage> {
 public:
  pwa::Node render() override;

  // The guestbook's send: posts the comment to the site API; an answer of 200 renders the page
  // again, and a failure to send prints "err: " and the error.
  static void sendComment(pwa::Context& context, const std::string& name, const std::string& email,
                          const std::string& website, const std::string& message,
                          pwa::Callback<void(pwa::Context&)> done);
};

Homepage NewHomepage();

}  // namespace orbelune

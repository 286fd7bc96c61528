#pragma once

// A text that shows a tooltip, fixed 20 pixels right of and below the pointer, for as long as
// the pointer is over it.

#include <string>
#include <string_view>

#include "pwa/component.h"
#include "pwa/context.h"

namespace orbelune {

class textWithTooltip final : public pwa::ComponentOf<textWithTooltip> {
 public:
  pwa::Node ITooltip;
  std::string IClass;
  std::string ITextClass;
  std::string IText;
  bool activated = false;
  int mousex = 0;
  int mousey = 0;

  static auto configuration() {
    return pwa::fields(&textWithTooltip::ITooltip, &textWithTooltip::IClass,
                       &textWithTooltip::ITextClass, &textWithTooltip::IText);
  }

  textWithTooltip& Class(const char* added);
  textWithTooltip& TextClass(const char* added);
  textWithTooltip& Text(const char* text);
  textWithTooltip& Tooltip(pwa::Node tooltip);
  pwa::Node render() override;
};

textWithTooltip newTextWithTooltip();

}  // namespace orbelune

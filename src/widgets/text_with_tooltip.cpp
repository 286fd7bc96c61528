/*
 * Builds a span of text and, while the pointer is over it, a second box holding the tooltip node.
 * The chainable setters fill the fields; render() reads them, and its mouse handlers write the
 * hover flag and pointer position from which a later render places the box.
 */
#include "src/widgets/text_with_tooltip.h"

#include "pwa/base/text.h"
#include "pwa/event.h"

namespace orbelune {

using pwa::append_class;
using pwa::Context;
using pwa::div;
using pwa::Event;
using pwa::Node;
using pwa::span;
using pwa::when;

textWithTooltip newTextWithTooltip() {
  return {};
}

textWithTooltip& textWithTooltip::Class(const char* added) {
  append_class(IClass, added);
  return *this;
}

textWithTooltip& textWithTooltip::TextClass(const char* added) {
  append_class(ITextClass, added);
  return *this;
}

textWithTooltip& textWithTooltip::Text(const char* text) {
  IText = text;
  return *this;
}

textWithTooltip& textWithTooltip::Tooltip(Node tooltip) {
  ITooltip = std::move(tooltip);
  return *this;
}

Node textWithTooltip::render() {
  return div()
      .attr("class", IClass)
      .body(span()
                .attr("class", ITextClass)
                .text(IText)
                .on_mouse_over([this](Context&, Event&) { activated = true; })
                .on_mouse_move([this](Context& context, Event&) {
                  std::tie(mousex, mousey) = context.pointer_position();
                })
                .on_mouse_out([this](Context&, Event&) { activated = false; }),
            when(activated, [this] {
              // With the pointer at (100, 50) the box gets left 120px and top 70px, which fixed
              // positioning measures from the viewport.
              return div()
                  .style("position", "fixed")
                  .style("overflow", "hidden")
                  .style("top", pwa::decimal(mousey + 20) + "px")
                  .style("left", pwa::decimal(mousex + 20) + "px")
                  .body(ITooltip);
            }));
}

}  // namespace orbelune

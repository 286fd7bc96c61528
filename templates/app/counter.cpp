#include "counter.h"

#include "pwa/base/text.h"
#include "pwa/context.h"
#include "pwa/event.h"

namespace newapp {

using namespace pwa;

Node Counter::render() {
  // The framework renders the component again after each of its handlers has run.
  return p().cls("counter").body(
      elem("button").text("Click me").on_click([this](Context&, Event&) { ++clicks; }),
      span().cls("clicks").text(clicks == 1 ? "1 click" : decimal(clicks) + " clicks"));
}

}  // namespace newapp

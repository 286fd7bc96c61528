#include "examples/hello/greeter.h"

#include "pwa/context.h"
#include "pwa/event.h"

namespace hello {

using namespace pwa;

Greeter& Greeter::Name(std::string name) {
  Iname = std::move(name);
  return *this;
}

Node Greeter::render() {
  // A handler runs in the browser for the component whose render made it; the framework
  // renders that component again afterwards.
  return li().cls("greeter").body(
      span().text("Hello, " + Iname + "!"),
      elem("button").text("Wave").on_click([this](Context&, Event&) { ++waves; }),
      when(waves > 0, [&] { return span().cls("waves").text(std::to_string(waves) + " waves"); }));
}

}  // namespace hello

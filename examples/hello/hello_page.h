#pragma once

// The page at "/": a greeter for each name, a form that adds one, a button that turns the list
// around, and the message of the day, which a global action handler fetches into the state store.

#include <string>
#include <vector>

#include "pwa/component.h"
#include "pwa/context.h"

namespace hello {

// The state key under which the message of the day is kept, and the action that fetches it.
inline constexpr const char* motd_key = "motd";
inline constexpr const char* get_motd = "/motd/get";

class HelloPage final : public pwa::ComponentOf<HelloPage> {
 public:
  void on_pre_render(pwa::Context& context) override;
  void on_mount(pwa::Context& context) override;
  void on_resize(pwa::Context& context) override;
  pwa::Node render() override;

  std::vector<std::string> names = {"World", "Moon"};
  std::string draft;
  std::string motd;
  std::string side = "nowhere yet";
  bool narrow = false;
};

// The handler of get_motd: fetches the action's "path" once into motd_key.
void fetch_motd(pwa::TaskContext& task, const pwa::Action& action);

}  // namespace hello

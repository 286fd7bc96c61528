#include "pwa/component.h"

namespace pwa::detail {

bool& default_hook_ran() {
  // One UI thread runs the hooks; each test thread has its own.
  thread_local bool ran = false;
  return ran;
}

bool configure_field(std::string& self, const std::string& other, bool take) {
  bool differs = self != other;
  if (take && differs) self = other;
  return differs;
}

bool configure_field(Node& self, const Node& other, bool take) {
  bool differs = !(self == other);
  if (take) self = other;
  return differs;
}

bool configure_field(Nodes& self, const Nodes& other, bool take) {
  bool differs = self != other;
  if (take) self = other;
  return differs;
}

}  // namespace pwa::detail

#include "pwa/server/environment.h"

#include <cstdlib>

namespace pwa::server {

std::string_view environment_setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace pwa::server

#pragma once

#include <string>

namespace pwa::server {

// A new version for this start: the lowercase hexadecimal SHA-1 of the current UTC time as text.
std::string new_version();

}  // namespace pwa::server

#pragma once

// The settings the server reads from its environment at start. It names no server library, so
// the entry point shared with the browser build can read them; the browser build, which never
// gets there, links no environment at all.

#include <string_view>

namespace pwa::server {

// The value of the environment variable `name`, or "" when it is not set.
std::string_view environment_setting(const char* name);

}  // namespace pwa::server

#pragma once

// Lines for standard error, each behind the local date and time ("2026/12/20 02:05:09 ...").
// It names no server library, so the entry point shared with the browser build can report
// through it.

#include <string_view>

namespace pwa::server {

// For the error that ends the program, whose caller exits after it, and for one the server
// survives, such as a failed accept.
void log_error(std::string_view message);

}  // namespace pwa::server

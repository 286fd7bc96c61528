#pragma once

// Lines for standard error, each behind the local date and time ("2026/12/20 02:05:09 ...").

#include <string_view>

namespace pwa::server {

// For the error that ends the program; the caller exits after it.
void log_fatal(std::string_view message);

// For an error the server survives, such as a failed accept.
void log_error(std::string_view message);

}  // namespace pwa::server

#pragma once

// Which encoding a request takes, from its Accept-Encoding.

#include <string_view>

namespace pwa::server {

// "br", "gzip", "deflate" or "" for an Accept-Encoding value (several fields joined by commas).
std::string_view select_encoding(std::string_view accept_encoding);
// The same for a body encoded while it is sent: the first exact gzip or deflate, else "br"
// when it stands exactly, else "".
std::string_view select_streamed_encoding(std::string_view accept_encoding);

}  // namespace pwa::server

#include "pwa/server/encoding/encoding_choice.h"

#include "pwa/base/text.h"

namespace pwa::server {

std::string_view select_encoding(std::string_view accept_encoding) {
  // Every token named exactly is accepted alike, so the smallest encoding wins wherever the
  // client lists it: browsers name gzip first and br last.
  std::string_view chosen;
  while (true) {
    auto comma = accept_encoding.find(',');
    auto token = trim(accept_encoding.substr(0, comma));
    if (token == "br") return "br";
    if (chosen.empty() && (token == "gzip" || token == "deflate")) {
      chosen = token == "gzip" ? "gzip" : "deflate";
    }
    if (comma == std::string_view::npos) return chosen;
    accept_encoding.remove_prefix(comma + 1);
  }
}

std::string_view select_streamed_encoding(std::string_view accept_encoding) {
  bool brotli = false;
  while (true) {
    auto comma = accept_encoding.find(',');
    auto token = trim(accept_encoding.substr(0, comma));
    if (token == "gzip" || token == "deflate") return token == "gzip" ? "gzip" : "deflate";
    brotli = brotli || token == "br";
    if (comma == std::string_view::npos) return brotli ? "br" : "";
    accept_encoding.remove_prefix(comma + 1);
  }
}

}  // namespace pwa::server

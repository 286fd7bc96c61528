#include "pwa/server/shell/version.h"

#include <openssl/evp.h>

#include <chrono>

#include "pwa/base/hex.h"
#include "pwa/base/time.h"
#include "pwa/json/string.h"

namespace pwa::server {

namespace {

std::string utc_time_text() {
  auto now = std::chrono::system_clock::now();
  auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  Timestamp time;
  time.unix_seconds = nanoseconds / 1'000'000'000;
  time.nanoseconds = static_cast<std::int32_t>(nanoseconds % 1'000'000'000);
  return format_utc_text(time);
}

}  // namespace

std::string new_version() {
  auto text = utc_time_text();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  return hex_lower(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string version_etag(std::string_view version) {
  return "\"" + std::string(version) + "\"";
}

std::string worker_version_line(std::string_view version) {
  return "const version = " + json_string(version) + ";\n";
}

}  // namespace pwa::server

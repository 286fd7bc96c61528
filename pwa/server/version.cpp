#include "pwa/server/version.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "pwa/hex.h"

namespace pwa::server {

namespace {

std::string utc_time_text() {
  auto now = std::chrono::system_clock::now();
  auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(nanoseconds / 1'000'000'000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%09lld +0000 UTC",
                utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                utc.tm_sec, static_cast<long long>(nanoseconds % 1'000'000'000));
  return text;
}

}  // namespace

std::string new_version() {
  auto text = utc_time_text();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  return hex_lower(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace pwa::server

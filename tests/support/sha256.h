#pragma once

// The SHA-256 of some bytes in lowercase hex, made here rather than by the code under test, so
// that a digest the site serves is checked against an independent one.

#include <openssl/evp.h>

#include <string>
#include <string_view>

#include "pwa/base/hex.h"

namespace test_support {

inline std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return pwa::hex_lower({reinterpret_cast<const char*>(digest), length});
}

}  // namespace test_support

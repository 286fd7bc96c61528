#pragma once

// The compressed forms a file server sends in place of a file when the client accepts them
// (nginx's gzip_static and brotli_static): each made once, at its format's highest level.

#include <string>
#include <vector>

#include "pwa/base/result.h"

namespace pwa::server {

inline constexpr int precompressed_gzip_level = 9;
inline constexpr int precompressed_brotli_quality = 11;

struct PrecompressedForm {
  std::string suffix;  // added to the file's name: ".gz", ".br"
  std::string bytes;
};

// The gzip and brotli forms of `content`, or the error of the encoder that failed.
Result<std::vector<PrecompressedForm>> precompressed_forms(std::string_view content);

}  // namespace pwa::server

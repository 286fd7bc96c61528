#include "pwa/server/precompressed.h"

#include "pwa/server/brotli.h"
#include "pwa/server/compression.h"

namespace pwa::server {

Result<std::vector<PrecompressedForm>> precompressed_forms(std::string_view content) {
  auto gzip = gzip_compressed(content, precompressed_gzip_level);
  if (!gzip) return Error{"gzip failed"};
  auto brotli = brotli_compressed(content, precompressed_brotli_quality);
  if (!brotli) return Error{"brotli failed"};
  std::vector<PrecompressedForm> forms;
  forms.push_back({".gz", std::move(*gzip)});
  forms.push_back({".br", std::move(*brotli)});
  return forms;
}

}  // namespace pwa::server

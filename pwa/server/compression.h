#pragma once

// The compression layer in front of the site. It picks gzip or raw DEFLATE from the first of
// those two that the request's Accept-Encoding names exactly (no parameters, no other case,
// quality values not weighed), compresses the site's body at a fixed level, and adds
// "Vary: Accept-Encoding" to every answer, compressed or not.
//
// Answers that never change while the process runs are compressed once: the site marks such an
// answer with mark_cacheable(response, key), which sets the internal header "X-Pwa-Cache-Key".
// The layer then looks the compressed bytes up under (key, encoding) in its CompressedCache and
// only compresses on a miss. The key must change whenever the body does (a file's key holds its
// size and modification time, say). The layer strips that header from every answer it passes
// on, compressed or not; a site served without this layer must not set it.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pwa/server/http.h"
#include "pwa/server/reply.h"

namespace pwa::server {

inline constexpr std::string_view cache_key_field = "X-Pwa-Cache-Key";

// Marks `response` as constant under `key`; an empty key marks nothing.
void mark_cacheable(Response& response, std::string_view key);

// Compressed bodies by (key, encoding), bounded in total size; the oldest entries go first when
// a new one needs room. Safe to use from many threads at once.
class CompressedCache {
 public:
  static constexpr std::size_t default_capacity = 64 * 1024 * 1024;

  explicit CompressedCache(std::size_t capacity = default_capacity) : capacity_(capacity) {}

  // The stored bytes, or null when there are none.
  std::shared_ptr<const std::string> find(std::string_view key, std::string_view encoding) const;
  // Stores (or replaces) the bytes; bytes larger than the whole capacity are not kept.
  void store(std::string_view key, std::string_view encoding, std::string compressed);
  // The bytes held now.
  std::size_t size() const;

 private:
  struct Entry {
    std::string id;
    std::shared_ptr<const std::string> bytes;
  };

  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  std::list<Entry> entries_;  // oldest first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

// "gzip", "deflate" or "" for an Accept-Encoding value (several fields joined by commas).
std::string_view select_encoding(std::string_view accept_encoding);

// `data` as one gzip stream at zlib `level`, for bodies compressed once and kept; nothing when
// zlib fails.
std::optional<std::string> gzip_compressed(std::string_view data, int level);

// `source`'s bytes compressed as `encoding` ("gzip" or "deflate") at zlib `level` while they
// are read, for bodies too large to compress whole; null when zlib cannot be set up.
std::shared_ptr<BodyStream> deflating_stream(std::shared_ptr<BodyStream> source,
                                             std::string_view encoding, int level);

// `site` behind the compression layer, compressing at zlib `level` (-1 to 9; anything else
// throws std::invalid_argument).
Handler compress(Handler site, int level);

}  // namespace pwa::server

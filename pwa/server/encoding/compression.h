#pragma once

// The compression layer: a filter over the site's answers, and the one place that picks an
// encoding. It picks brotli when the request's Accept-Encoding names "br" exactly, else gzip or
// raw DEFLATE from the first of those two that it names exactly (no parameters, no other case,
// quality values not weighed), and adds "Vary: Accept-Encoding" to every answer, compressed or
// not.
//
// An answer made once and kept is encoded at the highest level, since its cost is paid once and
// its bytes are sent to every visitor; a body encoded for one request (a page rendered for it, a
// stream) at a fast level, since the visitor waits for the encoder too.
//
// Bodies of every type that shrinks (shrinks_when_compressed) are encoded: bytes at once, a
// file whole when it is small and while it is sent otherwise, a stream while it is sent;
// pictures, audio, video and archives go as they are. An answer whose body stays the same under
// its constant_key is encoded once: the encoded answer is kept under (key, encoding) in a
// CompressedCache. Its highest level is made off the serving threads, by a BackgroundEncoder,
// once per key; until it is ready the fast form, made as for a page and kept the same way,
// answers every request, marked provisional. The job that makes it holds no descriptor: it
// opens the file again when it runs, and drops its work when the file changed meanwhile. An
// answer the site gives already encoded (it names its Content-Encoding, as a compressed copy
// kept beside a file would) passes unchanged; so another encoding is one more name for
// select_encoding and one more window for the encoder.
//
// A body encoded while it is sent is one client's, so its encoder is small: tens of KB. At that
// size gzip makes smaller bodies than brotli does (brotli needs megabytes for its better
// levels), so such a body is gzip or deflate wherever the client takes one of them.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pwa/server/encoding/background_encoder.h"
#include "pwa/server/encoding/compression_store.h"
#include "pwa/server/http/answer.h"

namespace pwa::server {

// The levels of kept answers: the smallest each encoder makes.
inline constexpr int kept_zlib_level = 9;
inline constexpr int kept_brotli_quality = 11;
// The brotli quality of bodies encoded per request. On the site's pages it makes bodies a quarter
// smaller than zlib's level 1 ("/": 974 bytes against 1,296) for some 50 µs more per page, less
// than those 300 bytes take on any visitor's line; quality 4 is larger and no faster, and the
// answer cache keeps a page's encoded answer, so the cost is paid once per thread and page.
inline constexpr int per_request_brotli_quality = 5;
// The levels of bodies encoded while they are sent, whose encoder each client holds while it
// reads: a zlib window of 8 KiB and a small hash (53 KB for a stream against 261 KB at zlib's
// defaults, bodies 4 % larger) and brotli's fastest quality in the same window (40 KB against
// 3.5 MB at quality 5 in 256 KiB).
inline constexpr int streamed_zlib_window_bits = 13;
inline constexpr int streamed_zlib_memory_level = 5;
inline constexpr int streamed_brotli_quality = 0;

// Kept encoded bodies from this size on are held in a file without a name (OpenFile::holding) and
// sent by the kernel from its pages, as the file they came from is; smaller ones stay in memory
// and are written from there, with the head in one call. On loopback at 64 connections a body
// written from memory goes faster than one sent from a file up to about this size (64 KB:
// 88k against 64k answers a second; 128 KB about even), and no slower past it, where copying
// it costs more CPU than the kernel's sending it from its pages.
inline constexpr std::size_t kept_as_file_size = 128 * 1024;

// Files up to this size are compressed whole, and the result kept; larger ones are compressed
// while they are sent.
inline constexpr std::uint64_t whole_compression_limit = 1024 * 1024;

// Encoded answers by (key, encoding), bounded in the total size of their bodies and in the
// descriptors their files hold; the oldest entries go first when a new one needs room. An
// answer made from a file (its `source`) is kept in one version per encoding: storing the form
// of a changed file releases the old one's at once. The final forms of files go to a
// CompressedFormStore on disk as well, when there is one, and come back from it when memory
// had no room for them. Safe to use from many threads at once.
class CompressedCache {
 public:
  static constexpr std::size_t default_capacity = 64 * 1024 * 1024;
  static constexpr std::size_t default_descriptor_limit = 256;

  explicit CompressedCache(std::size_t capacity = default_capacity,
                           std::shared_ptr<CompressedFormStore> store = nullptr,
                           std::size_t descriptor_limit = default_descriptor_limit)
      : capacity_(capacity), descriptor_limit_(descriptor_limit), store_(std::move(store)) {}

  std::optional<Answer> find(std::string_view key, std::string_view encoding);
  // Stores (or replaces) the answer; one whose body is larger than the whole capacity is not
  // kept.
  void store(std::string_view key, std::string_view encoding, Answer answer);
  // Stores the answer only when nothing is kept under (key, encoding); whether it did.
  bool store_new(std::string_view key, std::string_view encoding, Answer answer);
  // Replaces what is kept under (key, encoding), and only that: an entry released meanwhile
  // (an older version of a file, or the oldest when room was needed) stays released.
  bool replace(std::string_view key, std::string_view encoding, Answer answer);
  // Replaces what is kept under (key, encoding) with `head` (an answer without a body) and
  // `form` as its body, written to the store too when the answer comes from a file.
  bool replace_with_form(std::string_view key, std::string_view encoding, Answer head,
                         std::string form);
  // The body bytes held now.
  std::size_t size() const;
  // The descriptors the kept bodies hold now.
  std::size_t descriptors() const;

 private:
  struct Entry {
    std::string id;
    std::string source_id;  // "" for an answer made from no file
    Answer answer;
  };
  enum class When { always, absent, present };

  bool put(std::string_view key, std::string_view encoding, Answer answer, When when);
  void remove(std::list<Entry>::iterator entry);

  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::size_t descriptor_limit_;
  std::shared_ptr<CompressedFormStore> store_;
  std::size_t size_ = 0;
  std::size_t descriptors_ = 0;
  std::list<Entry> entries_;  // oldest first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::unordered_map<std::string, std::string> by_source_;  // (source, encoding) -> id
};

// "br", "gzip", "deflate" or "" for an Accept-Encoding value (several fields joined by commas).
std::string_view select_encoding(std::string_view accept_encoding);
// The same for a body encoded while it is sent: the first exact gzip or deflate, else "br"
// when it stands exactly, else "".
std::string_view select_streamed_encoding(std::string_view accept_encoding);

// `data` as one gzip stream at zlib `level`, for bodies compressed once and kept; nothing when
// zlib fails.
std::optional<std::string> gzip_compressed(std::string_view data, int level);

// `site` behind the compression layer, compressing per request at zlib `level` (-1 to 9;
// anything else throws std::invalid_argument) or at per_request_brotli_quality, making the
// kept forms on `encoder` (a thread of the layer's own when none is given) and keeping them in
// `cache` (one of the default capacity with a CompressedFormStore when none is given).
Handler compress(Handler site, int level, std::shared_ptr<BackgroundEncoder> encoder = nullptr,
                 std::shared_ptr<CompressedCache> cache = nullptr);

}  // namespace pwa::server

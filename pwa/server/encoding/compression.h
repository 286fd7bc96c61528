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

#include <memory>

#include "pwa/server/encoding/background_encoder.h"
#include "pwa/server/encoding/compressed_cache.h"
#include "pwa/server/encoding/encoding_choice.h"
#include "pwa/server/encoding/encoding_levels.h"
#include "pwa/server/encoding/zlib.h"
#include "pwa/server/http/answer.h"

namespace pwa::server {

// `site` behind the compression layer, compressing per request at zlib `level` (-1 to 9;
// anything else throws std::invalid_argument) or at per_request_brotli_quality, making the
// kept forms on `encoder` (a thread of the layer's own when none is given) and keeping them in
// `cache` (one of the default capacity with a CompressedFormStore when none is given).
Handler compress(Handler site, int level, std::shared_ptr<BackgroundEncoder> encoder = nullptr,
                 std::shared_ptr<CompressedCache> cache = nullptr);

}  // namespace pwa::server

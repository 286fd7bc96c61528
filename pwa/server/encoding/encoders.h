#pragma once

// The encoder of each encoding the layer makes ("br", "gzip", "deflate"): a body encoded whole
// at the level its use asks for, or a stream encoded while it is sent.

#include <optional>
#include <string>
#include <string_view>

#include "pwa/server/encoding/encoding_levels.h"
#include "pwa/server/http/answer_body.h"

namespace pwa::server {

// The level of `encoding`'s encoder: the highest for a body made once and kept, else the one
// the server was given for zlib or the fast brotli quality.
int level_for(std::string_view encoding, BodyUse use, int zlib_level);

// `data` in `encoding` at `level`; nothing when the encoder fails.
std::optional<std::string> encoded_bytes(std::string_view data, std::string_view encoding,
                                         int level);

// `source` in `encoding`, encoded while it is read at the streamed levels.
StreamedBody encoding_stream(StreamedBody source, std::string_view encoding, int zlib_level);

}  // namespace pwa::server

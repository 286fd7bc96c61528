#pragma once

// A file's bytes as a stream, for an encoder that reads its body piece by piece.

#include "pwa/server/http/answer_body.h"

namespace pwa::server {

// The bytes of `file` from its start; a file shorter than it was at opening ends the stream
// with an error.
StreamedBody file_stream(SharedFile file);

}  // namespace pwa::server

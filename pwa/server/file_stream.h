#pragma once

// A file's bytes read from disk as they are sent, for files too large to keep in memory.

#include <filesystem>
#include <memory>

#include "pwa/server/reply.h"

namespace pwa::server {

// The regular file at `path`, or null when it cannot be opened as one. Its length is the
// length at opening; a file that shrinks while it is sent ends the answer with an error.
std::shared_ptr<BodyStream> open_file_stream(const std::filesystem::path& path);

}  // namespace pwa::server

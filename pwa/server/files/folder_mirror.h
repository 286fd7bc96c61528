#pragma once

// A copy of a static folder for a file server that sends compressed forms as they are (nginx's
// gzip_static and brotli_static): each file with its forms, kept up to date by rewriting only
// what changed.

#include <filesystem>
#include <string>

#include "pwa/server/files/static_folder.h"

namespace pwa::server {

// Makes `target` hold every file of `folder` as the folder serves it (the first of its layers
// that has a name wins), each text file with its .gz and .br forms made from the very bytes
// beside them. A file that already holds the same bytes, with forms no older than itself, is
// left alone; a file the folder no longer has is removed with its forms. Forms found in the
// folder beside their file are not copied: the copy makes its own. Refuses a target that is
// one of the folder's layers. Returns the first failure's text, or "".
std::string mirror_folder(const StaticFolder& folder, const std::filesystem::path& target);

}  // namespace pwa::server

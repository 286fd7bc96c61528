#pragma once

// The compressed forms a file server sends in place of a file when the client accepts them
// (nginx's gzip_static and brotli_static): each made once, at its format's highest level, and
// written beside the file under its name with ".gz" or ".br" added.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pwa/base/result.h"

namespace pwa::server {

inline constexpr int precompressed_gzip_level = 9;
inline constexpr int precompressed_brotli_quality = 11;
// What each form adds to the file's name.
inline constexpr const char* precompressed_suffixes[] = {".gz", ".br"};

struct PrecompressedForm {
  std::string suffix;  // added to the file's name: ".gz", ".br"
  std::string bytes;
};

// The gzip and brotli forms of `content`, or the error of the encoder that failed.
Result<std::vector<PrecompressedForm>> precompressed_forms(std::string_view content);

// Writes the forms of `content`, the bytes of the file at `path`, beside it. Each replaces its
// older version in one step, so a file server never sends half of one. Returns the failure's
// text, or "".
std::string write_precompressed_forms(const std::filesystem::path& path, std::string_view content);

enum class FormsWanted { always, when_worth_it, none };

// Replaces the file at `path` by `content` and its forms by ones made of `content` (none when
// the name gains nothing from them and `wanted` is when_worth_it), in the order that never
// leaves a form of other bytes beside the file: the old forms go first (a file server then
// sends the file itself), the file is renamed into place whole, and the new forms follow.
// Returns the failure's text, or "".
std::string replace_with_forms(const std::filesystem::path& path, std::string_view content,
                               FormsWanted wanted);

// Whether a file of this name gains from a compressed form: text, scripts, style sheets, JSON,
// XML, SVG and WebAssembly do; images, audio, fonts and archives are compressed already.
bool worth_precompressing(std::string_view file_name);

// Writes the forms of every file under `folder`, its subfolders included, that is worth it,
// made anew each time: a form older than its file would be served in its place. Returns the
// first failure's text, after which nothing more is written, or "".
std::string precompress_folder(const std::filesystem::path& folder);

}  // namespace pwa::server

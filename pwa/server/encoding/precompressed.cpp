/*
 * Makes gzip and brotli forms of a file's content and puts them on disk beside it, for one path or
 * a whole folder tree. Both forms are built in memory first, then replace_file writes each one.
 * Functions that write return failures as text, with an empty string for success; the first
 * failure ends the call, and files already renamed into place stay.
 */
#include "pwa/server/encoding/precompressed.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "pwa/server/encoding/brotli.h"
#include "pwa/server/encoding/compression.h"
#include "pwa/server/http/content_type.h"

namespace pwa::server {

namespace fs = std::filesystem;

namespace {

std::string failure(std::string_view operation, const fs::path& path, const std::error_code& ec) {
  return std::string(operation) + " " + path.string() + ": " + ec.message();
}

// Reads errno, so it has to run before any other system call can change it.
std::error_code last_error() {
  return {errno, std::generic_category()};
}

// Written under a temporary name first and then renamed over the old file, which readers
// see either whole or not at all.
std::string replace_file(const fs::path& path, std::string_view content) {
  auto temporary = path;
  // Appends to the name itself, "app.js" becoming "app.js.part", so the temporary lies in the same
  // folder and the rename stays within one file system.
  temporary += ".part";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failure("open", temporary, last_error());
  while (!content.empty()) {
    ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      // Taken before close and unlink, either of which may overwrite errno.
      auto ec = last_error();
      ::close(fd);
      ::unlink(temporary.c_str());
      return failure("write", temporary, ec);
    }
    // A write may take only part: of 100 bytes with 60 written, the loop goes on with the last 40.
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  // Some file systems report a failed write only at close, so the rename waits for its result.
  if (::close(fd) != 0) {
    auto ec = last_error();
    ::unlink(temporary.c_str());
    return failure("close", temporary, ec);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    auto ec = last_error();
    ::unlink(temporary.c_str());
    return failure("rename", temporary, ec);
  }
  return "";
}

// Nothing means the open or a read failed; an empty file gives an empty string.
std::optional<std::string> read_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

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

// Both encoders finish before the first sibling is replaced, so an encoder's failure leaves the
// existing forms as they were.
std::string write_precompressed_forms(const fs::path& path, std::string_view content) {
  auto forms = precompressed_forms(content);
  if (!forms) return "compress " + path.string() + ": " + forms.error();
  for (const auto& form : *forms) {
    auto sibling = path;
    sibling += form.suffix;
    if (auto error = replace_file(sibling, form.bytes); !error.empty()) return error;
  }
  return "";
}

std::string replace_with_forms(const fs::path& path, std::string_view content, FormsWanted wanted) {
  for (const auto* suffix : precompressed_suffixes) {
    auto sibling = path;
    sibling += suffix;
    // A form that was never there counts as removed; any other failure stops before the file
    // itself is touched.
    if (::unlink(sibling.c_str()) != 0 && errno != ENOENT) {
      return failure("remove", sibling, last_error());
    }
  }
  if (auto error = replace_file(path, content); !error.empty()) return error;
  // The name is consulted only for when_worth_it; always makes forms whatever the file is called.
  if (wanted == FormsWanted::none ||
      (wanted == FormsWanted::when_worth_it && !worth_precompressing(path.filename().string()))) {
    return "";
  }
  return write_precompressed_forms(path, content);
}

bool worth_precompressing(std::string_view file_name) {
  std::string_view type = content_type_for_path(file_name);
  // Drops parameters, so "text/html; charset=utf-8" is compared as "text/html"; without a
  // semicolon the whole type stays.
  type = type.substr(0, type.find(';'));
  return type.starts_with("text/") || type == "application/javascript" ||
         type == "application/json" || type == "application/manifest+json" ||
         type == "application/wasm" || type == "application/xml" || type == "image/svg+xml";
}

std::string precompress_folder(const fs::path& folder) {
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec);
  if (ec) return failure("open", folder, ec);
  for (fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return failure("read", folder, ec);
    if (!it->is_regular_file(ec) || !worth_precompressing(it->path().filename().string())) {
      continue;
    }
    auto content = read_file(it->path());
    if (!content) return failure("read", it->path(), last_error());
    if (auto error = write_precompressed_forms(it->path(), *content); !error.empty()) return error;
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop before the
  // check inside it runs.
  if (ec) return failure("read", folder, ec);
  return "";
}

}  // namespace pwa::server

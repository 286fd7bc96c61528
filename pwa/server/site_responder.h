#pragma once

// The site as the connections send it. An answer depends only on the address asked for (the
// route, Host and target), the encoding and, for a file, the file's version; so each thread
// keeps the finished answers it sent last, header lines and body, and sends them again by
// reference. Its cache is small and bounded: a flood of distinct addresses replaces entries and
// never grows it. A file is checked with one stat per request, so an edited file is served
// fresh at once. Files too large to keep in memory are streamed from disk.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pwa/server/file_stream.h"
#include "pwa/server/http.h"
#include "pwa/server/reply.h"
#include "pwa/server/site.h"

namespace pwa::server {

class SiteResponder {
 public:
  static constexpr std::size_t entries_per_thread = 64;
  static constexpr std::size_t bytes_per_thread = 2 * 1024 * 1024;
  // Files from this size on, sent uncompressed, are sent by the kernel from disk.
  static constexpr std::uint64_t sendfile_size = 64 * 1024;

  // `answer` makes an answer anew (the site, behind the compression layer when `level` is
  // not no_compression); `site` tells what a target names.
  static constexpr int no_compression = -2;
  SiteResponder(Site& site, Handler answer, int level);

  Reply operator()(const Request& request) const;

  // How many answers the calling thread keeps, of all responders.
  static std::size_t kept_on_this_thread();

 private:
  Reply streamed_file(const Request& request, const std::filesystem::path& path,
                      std::string_view name, std::string_view encoding,
                      std::shared_ptr<const OpenFile> file) const;

  Site& site_;
  Handler answer_;
  int level_;
  unsigned id_;  // tells the caches of two responders apart on one thread
};

}  // namespace pwa::server

#pragma once

// The site's finished answers, kept per thread and sent again by reference. An answer depends
// only on what the request asks (Host, target, Accept-Encoding, If-None-Match) and, for a
// file, on the file's version; so each thread keeps the answers it gave last under those. An
// answer made from a file is checked against the disk with one stat when it was last checked
// more than `revalidate_after` ago, as nginx's open_file_cache_valid does: a stat per request
// costs a path walk in the kernel for every answer, while an edit is still served from the
// first request that comes that long after it. The cache is small and bounded: a flood of
// distinct addresses replaces entries and never grows it, and few of its answers hold an open
// file, so a thread holds few descriptors whatever the requests. It keeps answers and nothing
// else: what makes them (the site, the compression layer) lies behind it.

#include <chrono>
#include <cstddef>
#include <string>

#include "pwa/server/http/answer.h"

namespace pwa::server {

class AnswerCache {
 public:
  static constexpr std::size_t entries_per_thread = 64;
  static constexpr std::size_t bytes_per_thread = 2 * 1024 * 1024;
  static constexpr std::size_t open_files_per_thread = 8;
  // Shorter than a person takes from saving a file to reloading the page, long enough that
  // the stat is paid once in thousands of answers under load.
  static constexpr std::chrono::milliseconds default_revalidation{100};

  explicit AnswerCache(Handler answer,
                       std::chrono::steady_clock::duration revalidate_after = default_revalidation);

  Answer operator()(const Request& request, const std::string& peer) const;
  Handler handler() const {
    return
        [this](const Request& request, const std::string& peer) { return (*this)(request, peer); };
  }

  // How many answers the calling thread keeps, of all caches.
  static std::size_t kept_on_this_thread();

 private:
  Handler answer_;
  std::chrono::steady_clock::duration revalidate_after_;
  std::string cache_id_;  // tells two caches apart on one thread
};

}  // namespace pwa::server

#pragma once

// The site as a handler: routed pages, the shell's resources and the static folder, each answer
// with "Cache-Control: no-cache" and the version as its ETag; a file of the static folder that
// has changed since the version was made (the first request) has an ETag of its own instead,
// so that no copy of its old bytes is ever confirmed. It answers GET and HEAD alike
// (the connection leaves out the body for HEAD), so that neither reads a large file: a file
// is answered open, and its bytes are read only while they are sent. Other methods get 405,
// methods it does not know 501.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pwa/router.h"
#include "pwa/server/files/static_folder.h"
#include "pwa/server/http/answer.h"
#include "pwa/server/shell/shell.h"

namespace pwa::server {

class Endpoints;

class Site {
 public:
  // `content_root`, when not empty, is laid over `static_root`: a file there wins.
  Site(const Router& router, Shell shell, std::filesystem::path static_root = "web",
       std::filesystem::path content_root = {});

  // The app's endpoints, which pages may call while they render; none unless set.
  void set_endpoints(const Endpoints* endpoints) { endpoints_ = endpoints; }

  // Safe to call from many threads at once.
  Answer handle(const Request& request);
  Handler handler() {
    return [this](const Request& request, const std::string&) { return handle(request); };
  }

  // The site's address for its visitors (`origin`: "https://example.org"), which the pages'
  // og:url, robots.txt and sitemap.xml then name whatever address a request came to, as a
  // proxy in front asks; before the first request. Unset, each names the address asked at.
  void set_public_origin(std::string origin) { public_origin_ = std::move(origin); }

  // The paths that a static copy of the site holds.
  std::vector<std::string> export_paths() const;

  // What a request target names. The path is split from the query first, so a query is never
  // a reason for 404; proxies' absolute form ("http://host/about") is routed by its path too.
  struct Address {
    enum class Kind { none, file, shell, page } kind = Kind::none;
    std::string path;  // percent-decoded
    std::string file;  // for a file: its percent-decoded path inside the static folder
  };
  Address locate(std::string_view target) const;
  // Every answer's ETag but a changed file's: the version in quotes.
  const std::string& etag() { return generated().etag; }
  const StaticFolder& static_folder() const { return static_folder_; }

 private:
  struct Generated {
    Shell shell;  // resolved, with its version
    std::string etag;
    std::string manifest;
    std::string loader;
    std::string worker;
    std::string style_sheet;
    std::string preload;  // the pages' Link field
    // The static folder's files as they were when the version was made.
    std::map<std::string, FileIdentity, std::less<>> files_at_start;
  };

  // Fixed by the first request: the version and everything made from it.
  const Generated& generated();
  Answer answer(const Request& request, const Address& address, const Generated& g);
  // The ETag of the folder's file `relative` as it is now (`identity`, or none when missing),
  // or nothing when no tag may be confirmed for it.
  std::optional<std::string> file_etag(const std::string& relative,
                                       const std::optional<FileIdentity>& identity,
                                       const Generated& g) const;
  Answer static_file(const std::string& decoded);
  Answer addressed_file(const std::string& decoded, const Request& request);
  Answer dev_status(const Generated& generated);
  Answer page(std::string_view path, const Request& request, const Generated& generated);

  const Router& router_;
  const Endpoints* endpoints_ = nullptr;
  Shell settings_;
  StaticFolder static_folder_;
  std::string public_origin_;
  std::once_flag initialised_;
  Generated generated_;
};

}  // namespace pwa::server

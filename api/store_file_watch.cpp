#include "api/store_file_watch.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "pwa/server/http/error_log.h"

namespace api {

pwa::Result<FileIdentity> identity_of(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return pwa::Error{"stat " + path + ": " + std::strerror(errno)};
  }
  return FileIdentity{status.st_dev, status.st_ino};
}

pwa::Result<bool> StoreFileWatch::check() {
  auto now = identity_of(path_);
  const bool gone = !now || *now != opened_;
  // Whichever thread flips the state logs it, so each change is one line.
  if (lost_.exchange(gone) != gone) {
    if (gone) {
      pwa::server::log_error(
          "api: the database file " + path_ +
          (now ? " was replaced by another file" : " was removed") +
          " while the API serves it; changes are refused until the file it opened is back in "
          "place (or the API is restarted to serve the one there then)");
    } else {
      pwa::server::log_error("api: the database file " + path_ +
                             " is back in place; changes are taken again");
    }
  }
  if (!gone) return true;
  return pwa::Error{"the database file " + path_ + " is no longer the one the API opened (" +
                    (now ? std::string("replaced") : now.error()) + ")"};
}

}  // namespace api

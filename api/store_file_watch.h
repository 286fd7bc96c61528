#pragma once

// Whether the database file a store opened is still the one its path names. SQLite goes on
// writing into an open file that was removed or replaced, and answers every write as done, so
// a store that didn't look would accept comments into a file nobody will read again.

#include <sys/types.h>

#include <atomic>
#include <string>

#include "pwa/base/result.h"

namespace api {

// What makes a file the same file, whatever its name.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `path` names now.
pwa::Result<FileIdentity> identity_of(const std::string& path);

class StoreFileWatch {
 public:
  // `opened` is the identity of the file as it was opened under `path`.
  StoreFileWatch(std::string path, FileIdentity opened) : path_(std::move(path)), opened_(opened) {}

  // Fine while `path` names the opened file; otherwise an error saying so. One stat, so it can
  // come before every write. The first check that finds the file gone and the first that
  // finds it back after that each log one line: a run of refused writes logs no more.
  pwa::Result<bool> check();
  // Whether the last check found the file gone: its refusal is logged already.
  bool lost() const { return lost_; }

 private:
  const std::string path_;
  const FileIdentity opened_;
  std::atomic<bool> lost_{false};
};

}  // namespace api

#pragma once

// One write transaction on a connection, rolled back unless committed, so that code leaving
// early leaves nothing half-done.

#include "api/sqlite.h"
#include "pwa/base/result.h"

namespace api {

class Transaction {
 public:
  explicit Transaction(Database& db) : db_(db) {}
  ~Transaction() {
    if (open_) db_.execute("ROLLBACK");
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // IMMEDIATE takes the write lock at once, so a read made inside can't be overtaken by
  // another process's write before this one commits.
  pwa::Result<bool> begin() {
    auto begun = db_.execute("BEGIN IMMEDIATE");
    open_ = begun.ok();
    return begun;
  }
  pwa::Result<bool> commit() {
    auto done = db_.execute("COMMIT");
    if (done) open_ = false;
    return done;
  }

 private:
  Database& db_;
  bool open_ = false;
};

}  // namespace api

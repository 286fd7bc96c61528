#pragma once

// A thin owner of one SQLite connection and of prepared statements, with errors as values.
// Values only ever reach SQL through bind(), never through the statement's text.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "pwa/base/result.h"

namespace api {

enum class OpenMode { create_when_missing, existing_only, read_only };

class Database {
 public:
  // Opens the database file, for reading and writing unless `mode` is read_only. An empty
  // path is a private database in a temporary file of its own, gone once closed.
  static pwa::Result<Database> open(const std::string& path,
                                    OpenMode mode = OpenMode::create_when_missing);
  Database() = default;
  ~Database() { close(); }
  Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs statements that take no values and whose rows, if any, are not needed.
  pwa::Result<bool> execute(const char* sql);
  // How many rows the last INSERT, UPDATE or DELETE changed.
  int changes() const { return sqlite3_changes(db_); }
  // A consistent copy of the whole database in a new file at `path`, made while others may go
  // on writing; an existing file is never overwritten, and a failed copy leaves no file.
  pwa::Result<bool> backup_to(const std::string& path);
  // Replaces the whole of `destination` with a consistent copy of this database, through
  // SQLite's online backup, in one write transaction of the destination: its other
  // connections, in this process or others, see the old content or the new, never a mix.
  pwa::Result<bool> copy_to(Database& destination) const;
  // The connection's last error, prefixed by what was being done.
  pwa::Error error(std::string_view doing) const;
  // Closes the connection; every statement must have been finalized. Returns the error text,
  // "" on success or when already closed.
  std::string close();

  sqlite3* handle() const { return db_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  static pwa::Result<Statement> prepare(const Database& db, std::string_view sql);
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(Statement&& other) noexcept : db_(other.db_), statement_(other.statement_) {
    other.statement_ = nullptr;
  }
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1, as in SQLite.
  pwa::Result<bool> bind(int index, std::string_view text);
  pwa::Result<bool> bind(int index, std::int64_t number);
  // True while a row is ready, false once the statement is done.
  pwa::Result<bool> step();
  std::string text(int column) const;
  std::int64_t integer(int column) const;

 private:
  Statement(const Database& db, sqlite3_stmt* statement) : db_(&db), statement_(statement) {}
  const Database* db_;
  sqlite3_stmt* statement_;
};

}  // namespace api

#include "api/sqlite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace api {

pwa::Result<Database> Database::open(const std::string& path, OpenMode mode) {
  sqlite3* db = nullptr;
  // The connection is guarded by its owner's lock, so SQLite's own locking is left out.
  int flags = SQLITE_OPEN_NOMUTEX;
  flags |= mode == OpenMode::read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (mode == OpenMode::create_when_missing) flags |= SQLITE_OPEN_CREATE;
  int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (code != SQLITE_OK) {
    std::string text =
        "sqlite: open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    sqlite3_close(db);
    return pwa::Error{text};
  }
  sqlite3_extended_result_codes(db, 1);
  return Database(db);
}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

pwa::Result<bool> Database::execute(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return error("exec");
  return true;
}

pwa::Result<bool> Database::backup_to(const std::string& path) {
  // Made here, exclusively, so that a file of the same name (the served database itself, say)
  // can't be overwritten; SQLite takes an empty file for an empty database.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return pwa::Error{"backup " + path + ": " + std::strerror(errno)};
  ::close(fd);
  auto fail = [&path](const std::string& text) {
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
    return pwa::Error{"backup " + path + ": " + text};
  };
  auto copy = Database::open(path, OpenMode::existing_only);
  if (!copy) return fail(copy.error());
  if (auto copied = copy_to(*copy); !copied) return fail(copied.error());
  if (auto closed = copy->close(); !closed.empty()) return fail(closed);
  return true;
}

pwa::Result<bool> Database::copy_to(Database& destination) const {
  sqlite3_backup* backup = sqlite3_backup_init(destination.db_, "main", db_, "main");
  if (!backup) return pwa::Error{std::string("sqlite: backup: ") + sqlite3_errmsg(destination.db_)};
  // All pages in one step, inside one read transaction: a snapshot, whatever others write
  // meanwhile. Only a writer holding a lock makes it wait, and then only for a moment.
  int code = SQLITE_OK;
  for (int attempt = 0; attempt < 100; ++attempt) {
    code = sqlite3_backup_step(backup, -1);
    if (code != SQLITE_BUSY && code != SQLITE_LOCKED) break;
    sqlite3_sleep(50);
  }
  sqlite3_backup_finish(backup);
  if (code != SQLITE_DONE)
    return pwa::Error{std::string("sqlite: backup: ") + sqlite3_errstr(code)};
  return true;
}

pwa::Error Database::error(std::string_view doing) const {
  return pwa::Error{"sqlite: " + std::string(doing) + ": " + sqlite3_errmsg(db_)};
}

std::string Database::close() {
  if (!db_) return "";
  if (sqlite3_close(db_) != SQLITE_OK) return "sqlite: close: " + std::string(sqlite3_errmsg(db_));
  db_ = nullptr;
  return "";
}

pwa::Result<Statement> Statement::prepare(const Database& db, std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &statement,
                         nullptr) != SQLITE_OK) {
    return db.error("prepare");
  }
  return Statement(db, statement);
}

pwa::Result<bool> Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT: SQLite copies the bytes, so the caller's buffer may go away.
  if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    return db_->error("bind");
  }
  return true;
}

pwa::Result<bool> Statement::bind(int index, std::int64_t number) {
  if (sqlite3_bind_int64(statement_, index, number) != SQLITE_OK) return db_->error("bind");
  return true;
}

pwa::Result<bool> Statement::step() {
  switch (sqlite3_step(statement_)) {
    case SQLITE_ROW:
      return true;
    case SQLITE_DONE:
      return false;
    default:
      return db_->error("step");
  }
}

std::string Statement::text(int column) const {
  const auto* bytes = sqlite3_column_text(statement_, column);
  int size = sqlite3_column_bytes(statement_, column);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size))
               : std::string();
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

}  // namespace api

#include "api/sqlite.h"

namespace api {

pwa::Result<Database> Database::open(const std::string& path) {
  sqlite3* db = nullptr;
  // The connection is guarded by its owner's lock, so SQLite's own locking is left out.
  int code = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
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

#include "api/schema.h"

#include <iterator>
#include <string>

#include "api/transaction.h"

namespace api {

namespace {

// Step i brings a file from version i to version i + 1. Steps are only ever added: a file out
// there may be at any version between.
constexpr const char* migrations[] = {
    // To 1: the tables as the first releases made them. Those kept no version, so their files
    // are at 0 with the tables there already, which is why each is made only if missing.
    "CREATE TABLE IF NOT EXISTS comments("
    "id TEXT PRIMARY KEY, name TEXT NOT NULL, website TEXT NOT NULL, "
    "email TEXT NOT NULL, message TEXT NOT NULL, time_ns INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS comments_by_time ON comments(time_ns);"
    "CREATE TABLE IF NOT EXISTS posts("
    "id TEXT PRIMARY KEY, title TEXT NOT NULL, author TEXT NOT NULL, "
    "path TEXT NOT NULL, time_ns INTEGER NOT NULL);",
    // To 2: a comment may be held for the owner's approval. Those stored before were all
    // public, and stay so.
    "ALTER TABLE comments ADD COLUMN held INTEGER NOT NULL DEFAULT 0 CHECK(held IN (0, 1));",
};

// A file with nothing in it yet: just made by opening it, or an empty file put there.
pwa::Result<bool> is_empty(const Database& db) {
  auto statement = Statement::prepare(db, "SELECT NOT EXISTS(SELECT 1 FROM sqlite_master)");
  if (!statement) return pwa::Error{statement.error()};
  auto row = statement->step();
  if (!row) return pwa::Error{row.error()};
  return *row && statement->integer(0) != 0;
}

}  // namespace

int current_schema_version() {
  return static_cast<int>(std::size(migrations));
}

pwa::Result<int> schema_version(const Database& db) {
  auto statement = Statement::prepare(db, "PRAGMA user_version");
  if (!statement) return pwa::Error{statement.error()};
  auto row = statement->step();
  if (!row) return pwa::Error{row.error()};
  if (!*row) return pwa::Error{"sqlite: no user_version"};
  return static_cast<int>(statement->integer(0));
}

pwa::Result<int> known_schema_version(const Database& db) {
  auto version = schema_version(db);
  if (!version) return version;
  const int current = current_schema_version();
  if (*version > current) {
    return pwa::Error{"the database is at schema version " + std::to_string(*version) +
                      ", made by a newer orbelune-api; this one knows versions up to " +
                      std::to_string(current)};
  }
  // No release writes a version below 0: such a file was changed by hand or is damaged, and
  // no step could bring it to a layout this program knows.
  if (*version < 0) {
    return pwa::Error{"the database is at schema version " + std::to_string(*version) +
                      ", which no orbelune-api makes; this one knows versions 0 to " +
                      std::to_string(current)};
  }
  return version;
}

pwa::Result<Migration> migrate(Database& db) {
  Transaction transaction(db);
  if (auto begun = transaction.begin(); !begun) return pwa::Error{begun.error()};
  auto version = known_schema_version(db);
  if (!version) return pwa::Error{version.error()};
  const int current = current_schema_version();
  if (*version == current) return Migration::current;
  auto empty = is_empty(db);
  if (!empty) return pwa::Error{empty.error()};
  for (int step = *version; step < current; ++step) {
    if (auto done = db.execute(migrations[step]); !done) {
      return pwa::Error{"upgrading to schema version " + std::to_string(step + 1) + ": " +
                        done.error()};
    }
  }
  // A pragma takes no bound values; the number is this program's own.
  if (auto set = db.execute(("PRAGMA user_version=" + std::to_string(current)).c_str()); !set) {
    return pwa::Error{set.error()};
  }
  if (auto committed = transaction.commit(); !committed) return pwa::Error{committed.error()};
  return *empty ? Migration::created : Migration::upgraded;
}

}  // namespace api

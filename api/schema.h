#pragma once

// The layout of the API's database and its version, kept in the file's `PRAGMA user_version`,
// so that a newer program can bring an older file up to date and an older one can tell that a
// file is beyond it.

#include "api/sqlite.h"
#include "pwa/base/result.h"

namespace api {

// The version this program writes and expects.
int current_schema_version();

// What migrate found: a file already at this program's version, an older one it upgraded, or
// an empty one it made the tables in.
enum class Migration { current, upgraded, created };

// Brings the file to current_schema_version(): a new, empty file gets the tables, an older one
// is upgraded step by step, all in one transaction, so that two programs starting together on
// one file never both do it and a failed step leaves the file as it was. A file of a version
// this program doesn't know (newer, or below 0) is refused and left alone.
pwa::Result<Migration> migrate(Database& db);

// The version a file says it is at (0 for one made before there were versions, or for none).
pwa::Result<int> schema_version(const Database& db);

// That version, or an error naming it when it is one migrate refuses. It only reads, so it can
// be asked before anything is done to a file that must then be left as it was.
pwa::Result<int> known_schema_version(const Database& db);

}  // namespace api

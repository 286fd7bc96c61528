#pragma once

// The layout of the API's database and its version, kept in the file's `PRAGMA user_version`,
// so that a newer program can bring an older file up to date and an older one can tell that a
// file is beyond it.

#include "api/sqlite.h"
#include "pwa/base/result.h"

namespace api {

// The version this program writes and expects.
int current_schema_version();

// Brings the file to current_schema_version(): a new, empty file gets the tables, an older one
// is upgraded step by step, all in one transaction, so that two programs starting together on
// one file never both do it and a failed step leaves the file as it was. A file of a newer
// version is refused and left alone.
pwa::Result<bool> migrate(Database& db);

// The version a file says it is at (0 for one made before there were versions, or for none).
pwa::Result<int> schema_version(const Database& db);

}  // namespace api

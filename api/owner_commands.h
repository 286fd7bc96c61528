#pragma once

// The owner's commands, run as `orbelune-api COMMAND ...` on the database the API serves, also
// while it serves it: each opens its own connection, and SQLite's locks keep it and the API
// apart. The served list picks up a change on its next read.
//   comments [SEARCH] [--limit N]  id, time, name, e-mail and first line of each public
//                                  comment, newest first
//   pending [SEARCH] [--limit N]   the same of the comments held for approval
//   approve ID... / reject ID...   held comments made public, or removed
//   delete SEARCH [--yes]          how many comments SEARCH finds; with --yes, removes them
//   delete-comment ID...           removes those comments (all or, if one is missing, none)
//   posts                          id, time, title, author and path of each post, newest first
//   add-post --title T --author A --path P [--time RFC3339]
//   delete-post ID
//   backup FILE                    a consistent copy in a new file
//   restore FILE                   every record replaced by those of a backup
//   --help

#include <ostream>
#include <string>
#include <vector>

namespace api {

// The exit status of a command run with `arguments` (the words after the program's name) on
// the database at `database`: 0 when done, 1 when it failed, 2 for a command or an argument
// that isn't one. What it shows goes to `out`, errors to `err`.
int run_owner_command(const std::vector<std::string>& arguments, const std::string& database,
                      std::ostream& out, std::ostream& err);

}  // namespace api

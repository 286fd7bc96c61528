#pragma once

// The command line of a server that takes its settings from the environment: it answers
// `--help` and `--version` and refuses everything else, so that a mistyped option never starts
// a server the owner did not mean to start. It names no server library, so the entry point
// shared with the browser build can call it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pwa::server {

struct ProgramDescription {
  std::string_view name;     // as the owner types it: "hello"
  std::string_view version;  // of this build
  std::string help;          // what `--help` prints after the usage line
};

// What the command line asks: nothing (`exit_status` empty: go on and serve), or to print
// `text` and end with `exit_status`.
struct CommandLineAnswer {
  std::optional<int> exit_status;
  std::string text;
  bool to_standard_error = false;
};

// The answer to `arguments` (without the program's own name).
CommandLineAnswer answer_command_line(const std::vector<std::string_view>& arguments,
                                      const ProgramDescription& program);

// Prints the answer to the command line `argc`/`argv` and returns the status to end with, or
// nothing when the program should go on.
std::optional<int> handle_command_line(int argc, const char* const* argv,
                                       const ProgramDescription& program);

}  // namespace pwa::server

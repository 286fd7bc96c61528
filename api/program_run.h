#pragma once

// One run of an outside program for the API, which must never hang or leak into it: the
// program is the file its path names (no shell, no search of PATH, no arguments), with `input`
// on its standard input, /dev/null as its standard output and the API's standard error as its
// own; no other descriptor of the API reaches it. It leads a process group of its own, which
// is killed whole once the deadline has passed.

#include <chrono>
#include <filesystem>
#include <string_view>

#include "pwa/base/result.h"

namespace api {

// True when the program ended with status 0 within `deadline`; otherwise the error says how
// it failed ("exited with status 3", "ended by signal SEGV", "still running after 10 s;
// killed", "cannot start: ...").
pwa::Result<bool> run_program(const std::filesystem::path& program, std::string_view input,
                              std::chrono::milliseconds deadline);

}  // namespace api

#pragma once

// Writing log lines so that a reader never finds half of one: on a disk that fills up, a
// write may take only the start of what it was given, and the next line would then be glued
// to that start. What a failed write left of a line is cut off again.

#include <cstddef>
#include <string_view>

namespace pwa::server {

struct LinesWritten {
  std::size_t lost = 0;  // lines not written, none of them in part
  int error = 0;         // the errno of the failure; 0 when every line was written
};

// Writes `lines` (each ending in '\n') to `fd`, the end of a file it alone appends to, or a
// pipe. After a failure the file ends with the last line that was written whole.
LinesWritten write_whole_lines(int fd, std::string_view lines);

}  // namespace pwa::server

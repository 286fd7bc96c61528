#include "pwa/server/http/whole_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pwa::server {

namespace {

// Takes the `torn` bytes before the descriptor's position back. The position is where this
// write ended even under O_APPEND, so the file must have no other writer; a pipe cannot take
// them back, but a pipe that fails has lost its reader anyway.
void take_back(int fd, std::size_t torn) {
  off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < static_cast<off_t>(torn)) return;
  off_t whole_end = end - static_cast<off_t>(torn);
  int cut = 0;
  do {
    cut = ::ftruncate(fd, whole_end);
  } while (cut != 0 && errno == EINTR);
  // Without O_APPEND (a shell's `>`), the next line would otherwise start past the end.
  if (cut == 0) ::lseek(fd, whole_end, SEEK_SET);
}

}  // namespace

LinesWritten write_whole_lines(int fd, std::string_view lines) {
  std::size_t done = 0;
  while (done < lines.size()) {
    auto written = ::write(fd, lines.data() + done, lines.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // A regular file that takes nothing is full, whatever the system says.
    int error = written < 0 ? errno : ENOSPC;
    auto last_break = lines.rfind('\n', done == 0 ? 0 : done - 1);
    std::size_t whole = done == 0 || last_break == std::string_view::npos ? 0 : last_break + 1;
    if (done > whole) take_back(fd, done - whole);
    auto rest = lines.substr(whole);
    return {static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')), error};
  }
  return {};
}

}  // namespace pwa::server

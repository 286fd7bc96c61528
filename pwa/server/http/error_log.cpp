#include "pwa/server/http/error_log.h"

#include <unistd.h>

#include <ctime>
#include <string>

#include "pwa/server/http/whole_lines.h"

namespace pwa::server {

void log_error(std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32] = "0000/00/00 00:00:00 ";
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line = stamp;
  line += message;
  line += '\n';
  // One write, so lines from several threads don't interleave, and whole: standard error may
  // be a file on a disk that fills up. Where it cannot be written, there is no one to tell.
  write_whole_lines(STDERR_FILENO, line);
}

}  // namespace pwa::server

#include "pwa/server/http/error_log.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace pwa::server {

void log_error(std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32] = "0000/00/00 00:00:00 ";
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line = stamp;
  line += message;
  line += '\n';
  // One write, so lines from several threads don't interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace pwa::server

#include "pwa/server/http/io_threads.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <string>
#include <thread>

#include "pwa/server/http/error_log.h"

namespace pwa::server {

namespace {

void run_to_the_end(boost::asio::io_context& io) {
  while (true) {
    try {
      io.run();
      return;
    } catch (const std::exception& e) {
      log_error(std::string("http: connection dropped: ") + e.what());
    } catch (...) {
      log_error("http: connection dropped: unknown failure");
    }
  }
}

}  // namespace

void run_io_threads(const std::vector<boost::asio::io_context*>& contexts) {
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < contexts.size(); ++i) {
    threads.emplace_back([io = contexts[i]] { run_to_the_end(*io); });
  }
  if (!contexts.empty()) run_to_the_end(*contexts.front());
  for (auto& thread : threads) thread.join();
}

int usable_cores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return CPU_COUNT(&cores);
  }
  return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

}  // namespace pwa::server

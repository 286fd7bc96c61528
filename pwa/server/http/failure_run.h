#pragma once

// A write that keeps failing (a full disk, a database that cannot grow) is told on standard
// error twice: once when it starts failing, naming the error, and once when it works again,
// counting what was lost meanwhile. One line per failure would fill the journal in its turn.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace pwa::server {

class FailureRun {
 public:
  // `subject` starts each line ("access log access.log: write"); `unit` names in the singular
  // what a failure loses ("line", "comment").
  FailureRun(std::string subject, std::string unit);
  // A run still going is told at the end, with what it lost.
  ~FailureRun();
  FailureRun(const FailureRun&) = delete;
  FailureRun& operator=(const FailureRun&) = delete;

  // From any thread. `lost` is what this failure lost; the run's first failure is logged.
  void failed(std::string_view error, std::size_t lost = 1);
  // Ends a run, if one is going, with its line.
  void succeeded();

 private:
  std::string counted(std::size_t count) const;

  const std::string subject_;
  const std::string unit_;
  std::mutex mutex_;
  bool failing_ = false;
  std::size_t lost_ = 0;
};

}  // namespace pwa::server

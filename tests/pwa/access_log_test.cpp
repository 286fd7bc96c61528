// The access log: its lines as nginx's combined format writes them, and a writer that never
// holds up the threads that record answers, follows a rotation and never tears a line.

#include "pwa/server/http/access_log.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "pwa/server/http/whole_lines.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using pwa::server::AccessLog;
using pwa::server::AnsweredRequest;
using pwa::server::combined_log_line;
using testing::HasSubstr;

// 2026-12-21 06:16:29 UTC.
const auto answered_at = std::chrono::system_clock::time_point{1797833789s};

AnsweredRequest answer(std::string target) {
  return {.peer = "127.0.0.1",
          .method = "GET",
          .target = std::move(target),
          .version = 11,
          .status = 200,
          .body_bytes = 512,
          .referer = "http://localhost:8000/",
          .user_agent = "curl/8.0",
          .time = answered_at};
}

TEST(AccessLogLine, IsNginxsCombinedFormat) {
  struct Case {
    std::string what;
    AnsweredRequest answer;
    std::chrono::seconds utc_offset;
    std::string line;
  };
  auto with = [](AnsweredRequest base, auto change) {
    change(base);
    return base;
  };
  const Case cases[] = {
      {"a plain answer", answer("/about?x=1"), 0s,
       "127.0.0.1 - - [21/Dec/2026:06:16:29 +0000] \"GET /about?x=1 HTTP/1.1\" 200 512 "
       "\"http://localhost:8000/\" \"curl/8.0\"\n"},
      {"local time east of UTC, across midnight", answer("/"), 18h,
       "127.0.0.1 - - [22/Dec/2026:00:16:29 +1800] \"GET / HTTP/1.1\" 200 512 "
       "\"http://localhost:8000/\" \"curl/8.0\"\n"},
      {"local time west of UTC, by half hours", answer("/"), -(3h + 30min),
       "127.0.0.1 - - [21/Dec/2026:02:46:29 -0330] \"GET / HTTP/1.1\" 200 512 "
       "\"http://localhost:8000/\" \"curl/8.0\"\n"},
      {"no Referer, no User-Agent, HTTP/1.0, IPv6, a HEAD",
       with(answer("/"),
            [](auto& a) {
              a.peer = "::1", a.method = "HEAD", a.version = 10, a.status = 304;
              a.body_bytes = 0, a.referer = "", a.user_agent = "";
            }),
       0s, "::1 - - [21/Dec/2026:06:16:29 +0000] \"HEAD / HTTP/1.0\" 304 0 \"-\" \"-\"\n"},
      {"a request that could not be read",
       with(answer(""),
            [](auto& a) { a.method = "", a.status = 431, a.referer = "", a.user_agent = ""; }),
       0s, "127.0.0.1 - - [21/Dec/2026:06:16:29 +0000] \"-\" 431 512 \"-\" \"-\"\n"},
      {"quotes, backslashes, line breaks and bytes beyond ASCII cannot forge a field",
       with(answer("/a\"b\\c"),
            [](auto& a) {
              a.user_agent = "x\" 200 1 \"\n127.0.0.2 - - [";
              a.referer = "http://h/\xc3\xa9\t";
            }),
       0s,
       "127.0.0.1 - - [21/Dec/2026:06:16:29 +0000] \"GET /a\\x22b\\x5Cc HTTP/1.1\" 200 512 "
       "\"http://h/\\xC3\\xA9\\x09\" \"x\\x22 200 1 \\x22\\x0A127.0.0.2 - - [\"\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(combined_log_line(c.answer, c.utc_offset), c.line) << c.what;
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "a line without its end";
  return lines;
}

TEST(AccessLogWriter, AppendsEveryRecordedAnswerInOrderByTheTimeItEnds) {
  test_support::TempFolder folder;
  auto file = folder.path() / "access.log";
  test_support::write_file(file, "an earlier run's line\n");
  {
    auto log = AccessLog::open(file.string());
    ASSERT_TRUE(log) << log.error();
    for (int i = 0; i < 1000; ++i) (*log)->record(answer("/" + std::to_string(i)));
  }
  auto lines = lines_of(test_support::read_file(file));
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[0], "an earlier run's line");
  for (int i = 0; i < 1000; ++i) {
    EXPECT_THAT(lines[i + 1], HasSubstr("\"GET /" + std::to_string(i) + " HTTP/1.1\""));
  }
}

TEST(AccessLogWriter, AFileThatCannotBeOpenedIsAnError) {
  test_support::TempFolder folder;
  auto log = AccessLog::open((folder.path() / "missing" / "access.log").string());
  ASSERT_FALSE(log);
  EXPECT_THAT(log.error(), HasSubstr("missing/access.log: No such file or directory"));
}

// A writer stuck on a pipe nobody reads: recording goes on without waiting, what does not fit
// the queue is counted and said on standard error, and nothing else is lost.
TEST(AccessLogWriter, AStuckWriterNeverHoldsUpTheRecordingThreads) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  auto through_pipe = "/proc/self/fd/" + std::to_string(pipe_ends[1]);
  constexpr std::size_t recorded = 3 * AccessLog::queue_limit;
  testing::internal::CaptureStderr();
  std::string read_back;
  {
    auto log = AccessLog::open(through_pipe);
    ASSERT_TRUE(log) << log.error();
    for (std::size_t i = 0; i < recorded; ++i) (*log)->record(answer("/"));
    ::close(pipe_ends[1]);
    // Reading unblocks the writer; the pipe ends once the log has closed its own end.
    std::thread reader([&] {
      char buffer[65536];
      for (;;) {
        auto size = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (size <= 0) break;
        read_back.append(buffer, static_cast<std::size_t>(size));
      }
    });
    log.value().reset();
    reader.join();
  }
  ::close(pipe_ends[0]);
  std::string said = testing::internal::GetCapturedStderr();
  auto written = lines_of(read_back).size();
  EXPECT_LT(written, recorded);
  std::size_t left_out = 0;
  std::regex report("access log: (\\d+) answers not logged: the log could not keep up\n");
  for (std::sregex_iterator it(said.begin(), said.end(), report), end; it != end; ++it) {
    left_out += std::stoul((*it)[1]);
  }
  EXPECT_EQ(written + left_out, recorded) << said;
}

}  // namespace

// The numbers of the "/N" targets logged in `text`, each line checked whole.
std::vector<int> logged_numbers(const std::string& text) {
  static const std::regex line(
      R"(127\.0\.0\.1 - - \[[^\]]+\] "GET /(\d+) HTTP/1\.1" 200 512 "http://localhost:8000/" "curl/8\.0")");
  std::vector<int> numbers;
  for (const auto& each : lines_of(text)) {
    std::smatch match;
    if (std::regex_match(each, match, line)) {
      numbers.push_back(std::stoi(match[1]));
    } else {
      ADD_FAILURE() << "not a whole line: " << each;
    }
  }
  return numbers;
}

// A rotation as logrotate makes it: the file renamed, then the program asked to reopen it,
// while answers keep coming. Every line lands in one file or the other, once.
TEST(AccessLogWriter, ReopeningAfterARenameLosesNoLineAndWritesNoneTwice) {
  test_support::TempFolder folder;
  auto file = folder.path() / "access.log";
  constexpr int rotations = 3;
  int recorded = 0;
  {
    auto log = AccessLog::open(file.string());
    ASSERT_TRUE(log) << log.error();
    std::atomic<bool> rotated{false};
    std::thread answers([&] {
      // At least a few thousand, in bursts well within the queue's limit, so that the writer
      // keeps up and lines are queued around each rotation.
      while (!rotated || recorded < 5000) {
        for (int burst = 0; burst < 50; ++burst) {
          (*log)->record(answer("/" + std::to_string(recorded++)));
        }
        std::this_thread::sleep_for(1ms);
      }
    });
    for (int r = rotations; r >= 1; --r) {
      // Once the writer has made the last rotation's new file, and written to it.
      while (!std::filesystem::exists(file) || std::filesystem::file_size(file) == 0) {
        std::this_thread::sleep_for(1ms);
      }
      std::filesystem::rename(file, folder.path() / ("access.log." + std::to_string(r)));
      (*log)->reopen();
    }
    rotated = true;
    answers.join();
  }
  std::vector<int> counts(static_cast<std::size_t>(recorded), 0);
  for (const auto& name : {"access.log", "access.log.1", "access.log.2", "access.log.3"}) {
    auto path = folder.path() / name;
    ASSERT_TRUE(std::filesystem::exists(path)) << name;
    for (int number : logged_numbers(test_support::read_file(path))) ++counts.at(number);
  }
  for (int i = 0; i < recorded; ++i) ASSERT_EQ(counts[i], 1) << "line " << i;
}

// Where the disk fills in the middle of a line, the file keeps the lines before it whole, so
// that a line written once there is space again starts a line of its own; the failure is
// told once for the run, with the number of lines lost.
TEST(AccessLogWriter, AFullDiskLeavesOnlyWholeLinesAndIsToldOncePerRun) {
  test_support::TempFolder folder;
  auto file = folder.path() / "access.log";
  constexpr int recorded = 50;
  testing::internal::CaptureStderr();
  {
    // Room for about ten lines, the last of which would be cut.
    test_support::FileSizeLimit full(1050);
    auto log = AccessLog::open(file.string());
    ASSERT_TRUE(log) << log.error();
    for (int i = 0; i < recorded; ++i) (*log)->record(answer("/" + std::to_string(i)));
  }
  std::string said = testing::internal::GetCapturedStderr();
  auto kept = logged_numbers(test_support::read_file(file));
  ASSERT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), static_cast<std::size_t>(recorded));
  std::string subject = "access log " + file.string() + ": write: ";
  EXPECT_THAT(said, testing::MatchesRegex("[0-9/: ]+" + subject +
                                          "File too large; [0-9]+ lines? lost; further "
                                          "failures are counted until it works again\n"
                                          "[0-9/: ]+" +
                                          subject + "still failing at the end; " +
                                          std::to_string(recorded - static_cast<int>(kept.size())) +
                                          " lines lost\n"));

  {
    auto log = AccessLog::open(file.string());
    ASSERT_TRUE(log) << log.error();
    (*log)->record(answer("/" + std::to_string(recorded)));
  }
  auto after = logged_numbers(test_support::read_file(file));
  ASSERT_EQ(after.size(), kept.size() + 1);
  EXPECT_EQ(after.back(), recorded);
}

// Whatever way the file was opened, a line cut by a full disk is taken back, and the next one
// written when there is room again starts right after the last whole line.
TEST(WholeLines, AFailedWriteLeavesTheFileEndingWithItsLastWholeLine) {
  for (int appending : {O_APPEND, 0}) {
    test_support::TempFolder folder;
    auto file = folder.path() / "lines";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | appending, 0600);
    ASSERT_GE(fd, 0);
    pwa::server::LinesWritten written;
    {
      test_support::FileSizeLimit full(10);
      written = pwa::server::write_whole_lines(fd, "one\ntwo\nthree\n");
    }
    EXPECT_EQ(written.error, EFBIG) << appending;
    EXPECT_EQ(written.lost, 1u) << appending;
    EXPECT_EQ(pwa::server::write_whole_lines(fd, "four\n").error, 0);
    ::close(fd);
    EXPECT_EQ(test_support::read_file(file), "one\ntwo\nfour\n") << appending;
  }
}

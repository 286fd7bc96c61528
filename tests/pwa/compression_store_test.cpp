// Compressed forms kept on disk: found again by their id, one version per source, within the
// store's capacity, in a folder that goes with the store.

#include "pwa/server/encoding/compression_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using pwa::server::Answer;
using pwa::server::CompressedFormStore;

Answer head(std::string_view type) {
  Answer answer;
  answer.add_field("Content-Type", type);
  return answer;
}

std::string body_of(const Answer& answer) {
  std::string bytes(answer.file()->identity().size, '\0');
  EXPECT_EQ(::pread(answer.file()->descriptor(), bytes.data(), bytes.size(), 0),
            static_cast<ssize_t>(bytes.size()));
  return bytes;
}

TEST(CompressedFormStore, KeepsOneVersionPerSourceWithinItsCapacity) {
  fs::path folder;
  {
    CompressedFormStore store(10);
    auto kept = store.keep("br\nv1", "br\nstyle.css", head("text/css"), "1234");
    ASSERT_TRUE(kept);
    EXPECT_EQ(body_of(*kept), "1234");
    folder = store.folder();
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    ASSERT_TRUE(store.keep("br\nv2", "br\nstyle.css", head("text/css"), "abcde"));
    EXPECT_FALSE(store.find("br\nv1")) << "the older version of the same file";
    auto found = store.find("br\nv2");
    ASSERT_TRUE(found);
    EXPECT_EQ(body_of(*found), "abcde");
    EXPECT_EQ(found->field("Content-Type"), "text/css");
    EXPECT_EQ(store.size(), 5u);

    ASSERT_TRUE(store.keep("br\nother", "br\nother.js", head("text/javascript"), "xyzuvw"));
    EXPECT_FALSE(store.find("br\nv2")) << "the oldest makes room";
    EXPECT_TRUE(store.find("br\nother"));
    EXPECT_EQ(store.size(), 6u);
    EXPECT_FALSE(store.keep("br\nhuge", "", head("text/plain"), "12345678901"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
  EXPECT_FALSE(fs::exists(folder)) << "the folder goes with the store";
}

// A process killed before it removed its folder leaves it behind; the next store removes it,
// and only folders of processes that have ended.
TEST(CompressedFormStore, RemovesTheFolderAProcessThatEndedLeftBehind) {
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(ended, &status, 0), ended);
  auto temporary = fs::temp_directory_path();
  auto left = temporary / ("pwa-forms-" + std::to_string(ended) + "-left");
  auto alive = temporary / ("pwa-forms-" + std::to_string(::getppid()) + "-alive");
  fs::create_directories(left / "inside");
  fs::create_directories(alive);

  CompressedFormStore store;
  ASSERT_TRUE(store.keep("gzip\nkey", "", head("text/plain"), "form"));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(alive));
  fs::remove_all(alive);
}

}  // namespace

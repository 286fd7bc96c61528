// The one answer type: its fields as handlers set them, a body of one kind at a time, and the
// bytes of a file read back the one way.

#include "pwa/server/http/answer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pwa/server/http/later_answer.h"
#include "pwa/server/http/plain_answer.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace pwa::server;
using test_support::TempFolder;

// Field names match whatever their case, so setting "Vary" removes both the "Vary" and the "vary"
// line. The new line goes to the end rather than into the first one's place, which leaves ETag
// ahead of it.
TEST(Answer, SetsAFieldInPlaceOfEveryLineOfItsNameAndAtTheEnd) {
  auto answer = plain_answer(http::status::no_content, "");
  answer.add_field("Vary", "Accept-Encoding");
  answer.add_field("ETag", "\"1\"");
  answer.add_field("vary", "Origin");
  answer.set_field("Vary", "Cookie");
  EXPECT_EQ(*answer.fields,
            "Content-Type: text/plain; charset=utf-8\r\nETag: \"1\"\r\nVary: Cookie\r\n");
  EXPECT_EQ(answer.field("etag"), "\"1\"");
  // A lookup compares the whole name: the "Vary" line that is present must not answer for a longer
  // name starting the same way.
  EXPECT_FALSE(answer.has_field("Vary-Not"));
}

// A stream that ends at its first read, for tests that need a body that is a stream but not its
// bytes.
class NoBytes : public BodyStream {
 public:
  std::size_t read(char*, std::size_t, std::error_code&) override { return 0; }
};

// A null pointer given as a body would reach the sender as a body to read: it is none instead.
TEST(Answer, TakesANullBodyOfAnyKindAsNoBody) {
  std::vector<AnswerBody> nulls = {SharedBytes{}, SharedFile{}, StreamedBody{}, GivenLater{}};
  for (const auto& null : nulls) {
    Answer answer(http::status::ok);
    // A real body goes in first, so that a null that was merely ignored would leave the stream
    // behind and fail the checks below.
    answer.set_body(std::make_shared<NoBytes>());
    answer.set_body(null);
    EXPECT_EQ(answer.content().index(), 0u) << "kind " << null.index();
    EXPECT_FALSE(answer.has_body());
    EXPECT_EQ(answer.body_length(), 0u);
    EXPECT_EQ(to_response(answer).body(), "");
  }
}

TEST(Answer, HoldsOneBodyAtATimeAndTellsItsLength) {
  TempFolder folder;
  test_support::write_file(folder / "page.txt", "0123456789");
  Answer answer(http::status::ok);
  answer.set_body(std::make_shared<const std::string>("in memory"));
  answer.set_body(OpenFile::open_inside(folder.path(), "page.txt"));
  EXPECT_FALSE(answer.bytes()) << "the bytes stayed beside the file";
  ASSERT_TRUE(answer.file());
  EXPECT_EQ(answer.body_length(), 10u);
  // A part is an offset and a length, not a first and last position: {2, 5} of "0123456789" is the
  // five bytes "23456".
  answer.part = Answer::Part{2, 5};
  EXPECT_EQ(answer.body_length(), 5u);
  EXPECT_EQ(to_response(answer).body(), "23456");

  answer.set_body(std::make_shared<NoBytes>());
  EXPECT_FALSE(answer.file());
  EXPECT_EQ(answer.body_length(), std::nullopt) << "a stream's length is known once it is read";

  auto later = std::make_shared<LaterAnswer>();
  auto given = Answer::given_later(later);
  EXPECT_EQ(given.later(), later);
  // An answer still to come does not count as a body, though later() hands back the pointer it
  // holds.
  EXPECT_FALSE(given.has_body());
}

TEST(OpenFile, ReadsWhatIsThereOfAFileThatShrankSinceItWasOpened) {
  TempFolder folder;
  test_support::write_file(folder / "log.txt", std::string(100, 'x'));
  auto file = OpenFile::open_inside(folder.path(), "log.txt");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->read_whole(), std::string(100, 'x'));
  // This cuts the same file in place, so the descriptor already open sees the new end.
  std::filesystem::resize_file(folder / "log.txt", 40);

  EXPECT_EQ(file->read_whole(), std::nullopt) << "40 bytes of the 100 it was opened with";
  char out[20];
  std::error_code error;
  // Of the 20 bytes asked for at offset 30 only 10 remain before the end at 40; a short read is a
  // count, not an error.
  EXPECT_EQ(file->read_at(30, out, sizeof out, error), 10u);
  EXPECT_FALSE(error);
  EXPECT_EQ(file->read_at(60, out, sizeof out, error), 0u);
  // Unlike read_whole, which gives nothing when bytes are missing, this returns as many as there
  // are.
  EXPECT_EQ(file->first_bytes(64), std::string(40, 'x'));
}

TEST(OpenFile, OpensAFileByItsPathOnlyWhileItIsTheVersionNamed) {
  TempFolder folder;
  test_support::write_file(folder / "style.css", "a{}");
  auto identity = identify_file(folder / "style.css");
  ASSERT_TRUE(identity);
  auto same = OpenFile::open_unchanged(folder / "style.css", *identity);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->read_whole(), "a{}");

  // The new text is 12 bytes against 3, so the versions differ in more than their modification
  // time.
  test_support::write_file(folder / "style.css", "b{color:red}");
  EXPECT_FALSE(OpenFile::open_unchanged(folder / "style.css", *identity));
  EXPECT_FALSE(OpenFile::open_unchanged(folder / "gone.css", *identity));
}

}  // namespace

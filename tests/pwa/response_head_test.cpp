// The head before an answer's body, as a pure function of the answer and the request: the
// framing each kind of body gets, HEAD, HTTP/1.0 and Connection, in one table.

#include "pwa/server/http/response_head.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pwa::server;

// A stream that ends at once: read hands back zero bytes and sets no error. It stands for a body
// whose length isn't known ahead. The tests compare only the head, so what the stream would give
// doesn't matter.
class CountingStream : public BodyStream {
 public:
  std::size_t read(char*, std::size_t, std::error_code&) override { return 0; }
};

// The last two kinds aren't plain bodies: head_length is a length with no body behind it, and
// close_asked is the same five bytes as bytes with the answer's own close flag set.
enum class Body { none, bytes, stream, head_length, close_asked };

Answer answer_with(Body body, http::status status = http::status::ok) {
  Answer answer;
  answer.status = status;
  // The fields are ready header text, with the line end included. The expected head holds this
  // text unchanged, straight after the status line.
  answer.fields = std::make_shared<const std::string>("Content-Type: text/plain\r\n");
  switch (body) {
    case Body::none:
      break;
    case Body::bytes:
      answer.set_body(std::make_shared<const std::string>("hello"));
      break;
    case Body::stream:
      answer.set_body(std::make_shared<CountingStream>());
      break;
    case Body::head_length:
      // Only the length is set, with no body, so a Content-Length of 42 in the head can come from
      // nowhere else.
      answer.length = 42;
      break;
    case Body::close_asked:
      answer.set_body(std::make_shared<const std::string>("hello"));
      answer.close = true;
      break;
  }
  return answer;
}

TEST(ResponseHead, FramesEachBodyAsTheRequestAllows) {
  struct Case {
    std::string name;
    Body body;
    RequestFacts request;
    http::status status;
    std::string framing_fields;  // what follows the common fields and Date
    BodyFraming framing;
    bool keep_alive;
  };
  // The values are the HTTP version (11 for 1.1, 10 for 1.0), whether the method is HEAD, and
  // whether the client lets the connection stay open.
  const RequestFacts get11{11, false, true}, head11{11, true, true}, get10{10, false, true},
      get10_close{10, false, false}, get11_close{11, false, false};
  // A stream has no known length: HTTP/1.1 gets chunks, while HTTP/1.0, which has no chunked
  // coding, gets a body ended by closing, so keep_alive is false although get10 allows it. A
  // Connection field appears in the rows where the outcome differs from the version's default.
  std::vector<Case> cases = {
      {"bytes", Body::bytes, get11, http::status::ok, "Content-Length: 5\r\n", BodyFraming::sized,
       true},
      {"no body", Body::none, get11, http::status::ok, "Content-Length: 0\r\n", BodyFraming::none,
       true},
      {"stream", Body::stream, get11, http::status::ok, "Transfer-Encoding: chunked\r\n",
       BodyFraming::chunked, true},
      {"stream to 1.0", Body::stream, get10, http::status::ok, "", BodyFraming::until_close, false},
      {"HEAD of bytes", Body::bytes, head11, http::status::ok, "Content-Length: 5\r\n",
       BodyFraming::none, true},
      {"HEAD of a stream", Body::stream, head11, http::status::ok, "", BodyFraming::none, true},
      {"HEAD with a known length", Body::head_length, head11, http::status::ok,
       "Content-Length: 42\r\n", BodyFraming::none, true},
      {"HEAD without a length", Body::none, head11, http::status::ok, "", BodyFraming::none, true},
      {"304", Body::bytes, get11, http::status::not_modified, "", BodyFraming::none, true},
      {"204", Body::none, get11, http::status::no_content, "", BodyFraming::none, true},
      {"1.0 keep-alive", Body::bytes, get10, http::status::ok,
       "Content-Length: 5\r\nConnection: keep-alive\r\n", BodyFraming::sized, true},
      {"1.0 close", Body::bytes, get10_close, http::status::ok, "Content-Length: 5\r\n",
       BodyFraming::sized, false},
      {"client closes", Body::bytes, get11_close, http::status::ok,
       "Content-Length: 5\r\nConnection: close\r\n", BodyFraming::sized, false},
      {"handler closes", Body::close_asked, get11, http::status::ok,
       "Content-Length: 5\r\nConnection: close\r\n", BodyFraming::sized, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResponseHead head;
    write_response_head(answer_with(c.body, c.status), c.request, "X-Common: 1\r\n",
                        "Sun, 06 Nov 1994 08:49:37 GMT", head);
    // The function needs its full name here: inside its own initialiser the plain name already
    // means the variable.
    std::string status_line(pwa::server::status_line(c.status, c.request.version));
    std::string framing = c.framing_fields;
    if (c.framing == BodyFraming::until_close) framing = "";
    EXPECT_EQ(head.text, status_line + "Content-Type: text/plain\r\nX-Common: 1\r\n" +
                             "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n" + framing + "\r\n");
    EXPECT_EQ(head.framing, c.framing);
    EXPECT_EQ(head.keep_alive, c.keep_alive);
  }
}

TEST(ResponseHead, KeepsTheAnswersOwnDate) {
  Answer answer = answer_with(Body::bytes);
  answer.fields = std::make_shared<const std::string>("Date: Mon, 01 Jan 2024 00:00:00 GMT\r\n");
  // The flag goes with the Date line written by hand above. With it set, the date passed in below
  // must not show up, so the head holds one Date.
  answer.has_date = true;
  ResponseHead head;
  write_response_head(answer, {11, false, true}, "", "Sun, 06 Nov 1994 08:49:37 GMT", head);
  EXPECT_EQ(head.text,
            "HTTP/1.1 200 OK\r\nDate: Mon, 01 Jan 2024 00:00:00 GMT\r\nContent-Length: 5\r\n\r\n");
}

}  // namespace

// The site API's answers, asked of the handler directly over a database in a temporary folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "api/allowlist.h"
#include "api/handler.h"
#include "api/seed.h"
#include "api/sqlite.h"
#include "entity/blogpost.h"
#include "entity/comment.h"
#include "pwa/server/encoding/background_encoder.h"
#include "pwa/server/encoding/compression.h"
#include "pwa/server/http/later_answer.h"
#include "tests/api/api_test_support.h"
#include "tests/support/decompressed.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace orbelune::entity;

using namespace api_test;
using testing::HasSubstr;
using testing::Not;

const std::string allowed_origin = "http://localhost:8000";

// The response a handler's answer comes to, waiting for one that is given later.
Response settle(const pwa::server::Answer& answer) {
  // An answer that is ready is converted at once, so only an answer given later involves any
  // waiting.
  if (!answer.later()) return pwa::server::to_response(answer);
  // A std::promise can be moved but not copied, so the callback holds it through a shared_ptr and
  // stays copyable. Shared ownership also keeps the promise alive if the callback outlasts this
  // call, as it may after the timeout below.
  auto given = std::make_shared<std::promise<Response>>();
  auto response = given->get_future();
  answer.later()->await(
      [given](const pwa::server::Answer& a) { given->set_value(pwa::server::to_response(a)); });
  // The ten seconds bound the wait: a handler that never answers fails its test with an exception
  // instead of hanging the whole run. The answer is told to forget its waiter before the throw, as
  // nobody will read the future after it.
  if (response.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    answer.later()->forget();
    throw std::runtime_error("no answer came");
  }
  return response.get();
}

// Everything the handler stands on, over a fresh database file.
struct Api {
  // The defaults keep the features a test isn't about out of its way: 1000 comments a minute is
  // more than the tests here post, the empty allowlist names no address to look at, and a null
  // list_filter means the lists are given no filter. The trusted proxies are always the empty set,
  // so a test about proxies has to build its own handler.
  explicit Api(const std::filesystem::path& database, int comments_per_minute = 1000,
               std::vector<std::string> allowlist = {},
               const api::ListFilter& list_filter = nullptr)
      : store(open(database)),
        limiter(comments_per_minute, std::chrono::minutes(1)),
        checker(std::move(allowlist), api::ProbeOptions{std::chrono::milliseconds(2000), ""}),
        handler(*store, limiter, checker, api::Cors({allowed_origin, "http://127.0.0.1:8000"}), {},
                list_filter) {}

  // Throws on failure because it runs in a constructor's initializer list, where gtest's ASSERT
  // macros cannot be used; gtest reports the exception as a failed test. It is static so that a
  // test can open a store without building a whole Api.
  static std::unique_ptr<api::Store> open(const std::filesystem::path& database) {
    auto store = api::Store::open(database.string());
    if (!store) throw std::runtime_error(store.error());
    return std::move(*store);
  }

  // The plain way in: the caller supplies the complete request and the client address. Tests use
  // it when the fields matter, since get() and post() choose those themselves.
  Response handle(const Request& request, const std::string& client) {
    return settle(handler.handle(request, client));
  }
  // An empty origin sends no Origin field at all, which is not the same request as one with an
  // empty Origin.
  Response get(std::string_view target, const std::string& origin = "") {
    std::vector<std::pair<std::string, std::string>> fields;
    if (!origin.empty()) fields.emplace_back("Origin", origin);
    return settle(handler.handle(make_request(http::verb::get, target, "", fields), "127.0.0.1"));
  }
  // As the site's pages post: JSON, from the site's origin or with no Origin at all.
  Response post(std::string_view target, std::string body,
                const std::string& client = "127.0.0.1") {
    // The Content-Type is needed for the post to be accepted: without it the handler answers 415
    // before it looks at the comment.
    return settle(handler.handle(make_request(http::verb::post, target, std::move(body),
                                              {{"Content-Type", "application/json"}}),
                                 client));
  }
  // Goes through the public list, so what it returns is what a visitor can see: held comments are
  // absent and Email is empty. A test that needs either has to ask the store.
  std::vector<Comment> comments() {
    auto decoded = decode_comments(get("/comment").body());
    if (!decoded) throw std::runtime_error(decoded.error());
    return *decoded;
  }

  // Members are built in the order they are declared, and handler is given *store, limiter and
  // checker, so it must stay last. Destruction runs in reverse, which ends the handler before the
  // objects it was given.
  std::unique_ptr<api::Store> store;
  api::RateLimiter limiter;
  api::OnlineChecker checker;
  api::ApiHandler handler;
};

std::string comment_json(const std::string& name, const std::string& message) {
  return R"({"name":")" + name + R"(","message":")" + message + R"("})";
}

class ApiHandlerTest : public testing::Test {
 protected:
  // Must be declared before api, whose initializer uses its path. It also outlives api, so the
  // store is gone before the folder object is destroyed.
  test_support::TempFolder folder{"orbelune-api-test"};
  Api api{folder / "api.db"};
};

TEST_F(ApiHandlerTest, TheDigestIsAlwaysThatOfTheListServedAtTheSameMoment) {
  // Fetches both answers back to back and checks one against the other, then returns the list so
  // that the caller can compare it with an earlier one. It uses EXPECT, not ASSERT, because ASSERT
  // returns void and cannot stand in a lambda that returns a value.
  auto expect_agreement = [&] {
    Response list = api.get("/comment");
    Response digest = api.get("/commenthash");
    EXPECT_EQ(list.result(), http::status::ok);
    EXPECT_EQ(list[http::field::content_type], "application/json");
    EXPECT_EQ(digest.result(), http::status::ok);
    EXPECT_EQ(digest[http::field::content_type], "text/plain; charset=utf-8");
    // 64 hexadecimal digits and the newline that ends the line make 65 bytes. The digest covers
    // the bytes of the list alone, without that newline.
    EXPECT_EQ(digest.body().size(), 65u);
    EXPECT_TRUE(std::regex_match(digest.body(), std::regex("[0-9a-f]{64}\n")));
    EXPECT_EQ(digest.body(), sha256_hex(list.body()) + "\n");
    return list.body();
  };
  EXPECT_EQ(expect_agreement(), "[]");
  // The SHA-256 of the two bytes "[]", written out. The check above computes its expectation with
  // sha256_hex(), so this fixed value also catches a change that alters both sides in the same
  // way.
  EXPECT_EQ(api.get("/commenthash").body(),
            "4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945\n");

  std::string before = expect_agreement();
  ASSERT_EQ(api.post("/comment", comment_json("Ada", "first")).result(), http::status::ok);
  std::string after_one = expect_agreement();
  EXPECT_NE(after_one, before);
  ASSERT_EQ(api.post("/comment", comment_json("Bo", "second")).result(), http::status::ok);
  EXPECT_NE(expect_agreement(), after_one);
}

TEST_F(ApiHandlerTest, AHeldCommentStaysOutOfTheListAndItsDigestUntilApproved) {
  ASSERT_EQ(api.post("/comment", comment_json("Ada", "public")).result(), http::status::ok);
  // Taken while only the public comment exists; after the held one is posted, both answers must
  // still match these byte for byte.
  const std::string list = api.get("/comment").body();
  const std::string digest = api.get("/commenthash").body();
  std::vector<Comment> told;
  // Registered after the first post, so `told` can only receive the held one. A held comment must
  // reach this callback too.
  api.handler.on_comment_stored([&told](const Comment& comment) { told.push_back(comment); });
  // Changes how later comments are stored. The one posted before stays public, which is why the
  // list is not empty below.
  api.store->set_moderation(api::Moderation::hold);

  // The visitor is answered as ever; the list and its digest are what they were.
  Response posted = api.post("/comment", R"({"name":"Eve","message":"held","email":"e@x.org"})");
  EXPECT_EQ(posted.result(), http::status::ok);
  EXPECT_EQ(posted.body(), "ok");
  EXPECT_EQ(api.get("/comment").body(), list);
  EXPECT_EQ(api.get("/commenthash").body(), digest);
  auto held = api.store->find_comments(api::Visibility::held_only);
  ASSERT_TRUE(held) << held.error();
  ASSERT_EQ(held->size(), 1u);
  EXPECT_EQ((*held)[0].Email, "e@x.org");
  // Told with the id and time it was stored under.
  ASSERT_EQ(told.size(), 1u);
  // Compares whole comments, so a callback given the comment as posted, before the store set its
  // id and time, would fail here.
  EXPECT_EQ(told[0], (*held)[0]);

  ASSERT_TRUE(api.store->approve_comments({(*held)[0].ID}));
  std::vector<std::string> shown;
  for (const auto& comment : api.comments()) shown.push_back(comment.Message);
  // "held" was posted second and leads the list once approved: approval lets it in at the place
  // its posting time gives it, newest first.
  EXPECT_EQ(shown, (std::vector<std::string>{"held", "public"}));
  EXPECT_EQ(api.get("/commenthash").body(), sha256_hex(api.get("/comment").body()) + "\n");
  EXPECT_NE(api.get("/commenthash").body(), digest);
}

TEST_F(ApiHandlerTest, ServesTheListWhileACommentWaitsToBeWritten) {
  ASSERT_EQ(api.post("/comment", comment_json("Ada", "before")).result(), http::status::ok);
  const std::string list = api.get("/comment").body();
  const std::string digest = api.get("/commenthash").body();

  // Another program holds the file's write lock (an owner's command, a second API), so the
  // next comment waits for it inside the store, for seconds at most.
  auto holder = api::Database::open((folder / "api.db").string(), api::OpenMode::existing_only);
  ASSERT_TRUE(holder);
  // In SQLite, BEGIN IMMEDIATE takes the write lock at once, whereas a plain BEGIN would wait for
  // the first write statement and leave the post below nothing to wait for.
  ASSERT_TRUE(holder->execute("BEGIN IMMEDIATE"));
  // The post blocks until the lock is free, so it needs a thread of its own. std::launch::async
  // guarantees one; the default policy may defer the call until get(), and then nothing would be
  // waiting during the reads.
  auto posted = std::async(std::launch::async, [&] {
    return api.post("/comment", comment_json("Bo", "waited")).result();
  });
  // Reads meanwhile, for a while far shorter than the write's wait, are answered with the
  // list published last.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < until) {
    EXPECT_EQ(api.get("/comment").body(), list);
    EXPECT_EQ(api.get("/commenthash").body(), digest);
  }
  // Asks without waiting whether the post is done. A timeout shows it was still blocked through
  // all the reads above; had it finished early, those reads would have proved nothing.
  EXPECT_EQ(posted.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // Nothing was written in this transaction, so the commit merely releases the lock and lets the
  // waiting post go on.
  ASSERT_TRUE(holder->execute("COMMIT"));
  EXPECT_EQ(posted.get(), http::status::ok);
  EXPECT_EQ(api.comments().size(), 2u);
}

TEST_F(ApiHandlerTest, ListsCommentsNewestFirstWithIdsAndTimesOfItsOwn) {
  // Together with `after`, brackets the posts, so that each listed time can be checked against the
  // clock and not merely against the other times.
  auto before = std::chrono::system_clock::now();
  for (const char* name : {"one", "two", "three"}) {
    // The body claims an id and a time of its own. Both must be ignored without an error: the post
    // is answered ok, and neither value may turn up in the list.
    std::string body = R"({"id":"forged","time":"2000-01-01T00:00:00Z","name":")" +
                       std::string(name) +
                       R"(","message":"hi","website":"https://a.example/","email":"a@b.c"})";
    Response answer = api.post("/comment", body);
    ASSERT_EQ(answer.result(), http::status::ok) << answer.body();
    EXPECT_EQ(answer.body(), "ok");
  }
  auto after = std::chrono::system_clock::now();

  std::string body = api.get("/comment").body();
  auto comments = api.comments();
  ASSERT_EQ(comments.size(), 3u);
  EXPECT_EQ(comments[0].Name, "three");
  EXPECT_EQ(comments[1].Name, "two");
  EXPECT_EQ(comments[2].Name, "one");

  // Encodes the decoded comments again, one by one, to build the list the API should have sent.
  // Comparing that with the body catches differences in key order, escaping or spacing that
  // decoding would hide.
  std::string encoded = "[";
  std::set<std::string> ids;
  for (const auto& comment : comments) {
    EXPECT_TRUE(std::regex_match(comment.ID, std::regex("[0-9a-f]{32}"))) << comment.ID;
    ids.insert(comment.ID);
    EXPECT_EQ(comment.Website, "https://a.example/");
    EXPECT_EQ(comment.Email, "");
    EXPECT_EQ(comment.PostDate.offset_seconds, 0);
    // PostDate keeps whole seconds and nanoseconds apart. They are added first and then converted
    // to the clock's own duration, so that the result can be compared with before and after.
    auto posted = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(comment.PostDate.unix_seconds) +
            std::chrono::nanoseconds(comment.PostDate.nanoseconds)));
    // A time cut down to whole microseconds can lie up to one microsecond before the moment it was
    // taken, hence the slack. Cutting never moves a time forward, so the upper bound needs none.
    EXPECT_GE(posted, before - std::chrono::microseconds(1));
    EXPECT_LE(posted, after);
    // At the first comment `encoded` is just "[" with size 1, so no comma is added; each later
    // comment gets one in front.
    if (encoded.size() > 1) encoded += ',';
    encoded += *encode_comment(comment);
  }
  EXPECT_EQ(ids.size(), 3u);
  // The seconds decide and the nanoseconds break a tie, since posts made in a quick loop easily
  // share a second. The comparison is strict: equal times would leave the order of the two newest
  // undecided.
  EXPECT_TRUE(comments[0].PostDate.unix_seconds > comments[1].PostDate.unix_seconds ||
              (comments[0].PostDate.unix_seconds == comments[1].PostDate.unix_seconds &&
               comments[0].PostDate.nanoseconds > comments[1].PostDate.nanoseconds));
  // Byte for byte the site's own encoding, in UTC with the fraction of a second.
  EXPECT_EQ(body, encoded + "]");
  EXPECT_TRUE(std::regex_search(
      body, std::regex(R"("time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,9})?Z")")));
  EXPECT_THAT(body, Not(HasSubstr("forged")));
  EXPECT_THAT(body, Not(HasSubstr("2000-01-01")));
  // The list is public: the addresses visitors gave are kept for the owner alone.
  EXPECT_THAT(body, Not(HasSubstr("email")));
  EXPECT_THAT(body, Not(HasSubstr("a@b.c")));
  EXPECT_EQ(api.get("/commenthash").body(), sha256_hex(body) + "\n");
  // The store does return the addresses, which shows that they are dropped when the list is served
  // and not when the comment is saved.
  auto kept = api.store->find_comments(api::Visibility::public_only);
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_EQ(kept->size(), 3u);
  for (const auto& comment : *kept) EXPECT_EQ(comment.Email, "a@b.c");
}

TEST_F(ApiHandlerTest, HoldsPostedCommentsToTheGuestbooksRules) {
  // One character but two bytes in UTF-8. It shows that the limits count bytes: 20 of them make a
  // 40-byte name, which passes, while 21 make 42 bytes and are refused.
  const std::string e_acute = "\xC3\xA9";
  auto times = [](const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
  };
  std::string exactly_8k = comment_json("Ada", "hi");
  // Pads with spaces just before the closing brace, where JSON allows them, so the body stays
  // valid. The plain comment is 29 bytes, so 8163 spaces bring it to 8192 exactly.
  exactly_8k.insert(exactly_8k.size() - 1, std::string(8192 - exactly_8k.size(), ' '));
  // `reason` only has to occur somewhere in the answer's body, so a case may give just the telling
  // part. An empty reason occurs in every body, which is what the accepted cases use.
  struct Case {
    const char* what;
    std::string body;
    http::status status;
    const char* reason;
  };
  // Limits are tried on both sides, such as 360 and 361 bytes, so that an off-by-one shows. The
  // malformed bodies hold input that a lenient parser could let through: a NUL, a byte order mark,
  // a repeated key at any depth, or a surrogate without its partner, which has no UTF-8 form.
  const Case cases[] = {
      {"a 40-byte name", comment_json(std::string(40, 'n'), "hi"), http::status::ok, ""},
      {"a 41-byte name", comment_json(std::string(41, 'n'), "hi"), http::status::bad_request,
       "name must be 1 to 40 bytes"},
      {"20 two-byte characters", comment_json(times(e_acute, 20), "hi"), http::status::ok, ""},
      {"21 two-byte characters", comment_json(times(e_acute, 21), "hi"), http::status::bad_request,
       "name must be 1 to 40 bytes"},
      {"a 360-byte message", comment_json("Ada", std::string(360, 'm')), http::status::ok, ""},
      {"a 361-byte message", comment_json("Ada", std::string(361, 'm')), http::status::bad_request,
       "message must be 1 to 360 bytes"},
      {"180 two-byte characters", comment_json("Ada", times(e_acute, 180)), http::status::ok, ""},
      {"181 two-byte characters", comment_json("Ada", times(e_acute, 181)),
       http::status::bad_request, "message must be 1 to 360 bytes"},
      {"a 200-byte website",
       R"({"name":"Ada","message":"hi","website":")" + std::string(200, 'w') + "\"}",
       http::status::ok, ""},
      {"a 201-byte website",
       R"({"name":"Ada","message":"hi","website":")" + std::string(201, 'w') + "\"}",
       http::status::bad_request, "website must be at most 200 bytes"},
      {"a 201-byte email",
       R"({"name":"Ada","message":"hi","email":")" + std::string(201, 'e') + "\"}",
       http::status::bad_request, "email must be at most 200 bytes"},
      {"an empty name", comment_json("", "hi"), http::status::bad_request, "name must be"},
      {"no message", R"({"name":"Ada"})", http::status::bad_request, "message must be"},
      {"unknown keys", R"({"name":"Ada","message":"hi","mood":3})", http::status::ok, ""},
      {"an array", "[]", http::status::bad_request, "cannot unmarshal array into Comment"},
      {"a string", "\"hello\"", http::status::bad_request, "cannot unmarshal string"},
      {"no JSON", "name=Ada", http::status::bad_request, "invalid JSON"},
      {"no body", "", http::status::bad_request, "unexpected end of JSON input"},
      {"two values", comment_json("Ada", "hi") + comment_json("Bo", "hi"),
       http::status::bad_request, "invalid JSON"},
      {"a number for a name", R"({"name":7,"message":"hi"})", http::status::bad_request,
       "cannot unmarshal number into field Comment.name of type string"},
      {"an object for a message", R"({"name":"Ada","message":{}})", http::status::bad_request,
       "Comment.message"},
      {"broken UTF-8", comment_json("Ada\xFF", "hi"), http::status::bad_request,
       "name is not valid UTF-8"},
      {"an escaped lone surrogate", comment_json("Ada", "\\udc00"), http::status::bad_request,
       "message is not valid UTF-8"},
      {"bytes after a NUL", comment_json("Ada", "hi") + std::string(1, '\0') + "GARBAGE",
       http::status::bad_request, "a NUL byte"},
      {"a NUL between members", R"({"name":"Ada",)" + std::string(1, '\0') + R"("message":"hi"})",
       http::status::bad_request, "a NUL byte"},
      {"a byte order mark", "\xEF\xBB\xBF" + comment_json("Ada", "hi"), http::status::bad_request,
       "a byte order mark"},
      {"a key twice", R"({"name":"Ada","message":"hi","name":"Eve"})", http::status::bad_request,
       R"(duplicate key "name")"},
      {"a key twice deep inside", R"({"name":"Ada","message":"hi","x":[{"a":1,"a":2}]})",
       http::status::bad_request, R"(duplicate key "a")"},
      {"an escaped NUL in a name", comment_json("Ada\\u0000admin", "hi"), http::status::bad_request,
       "a NUL character"},
      {"exactly 8 KiB", exactly_8k, http::status::ok, ""},
      {"8 KiB and a byte", exactly_8k + " ", http::status::payload_too_large, "at most 8192"},
  };
  std::size_t stored = 0;
  for (const auto& c : cases) {
    Response answer = api.post("/comment", c.body);
    EXPECT_EQ(answer.result(), c.status) << c.what << ": " << answer.body();
    EXPECT_THAT(answer.body(), HasSubstr(c.reason)) << c.what;
    if (c.status == http::status::ok) ++stored;
  }
  // Seven cases are accepted, so the list must hold seven comments. A refused post that was stored
  // all the same would make it longer.
  EXPECT_EQ(api.comments().size(), stored);
}

TEST_F(ApiHandlerTest, TakesCommentsOnlyAsJsonFromTheSitesOwnPages) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    Fields fields;
    http::status status;
  };
  // Pins the order of the checks as well as their results: the text/plain form from another site
  // breaks both rules and gets 403, not 415, so the origin is judged before the type. The type is
  // compared without regard to case or parameters, but as a whole, so application/jsonp does not
  // pass.
  const Case cases[] = {
      {"JSON from the site",
       {{"Origin", allowed_origin}, {"Content-Type", "application/json"}},
       http::status::ok},
      {"JSON with no Origin, as a same-origin page or curl sends it",
       {{"Content-Type", "application/json"}},
       http::status::ok},
      {"JSON with a charset",
       {{"Content-Type", "Application/JSON ; charset=utf-8"}},
       http::status::ok},
      // A page elsewhere posting in its visitor's browser, with no preflight needed.
      {"a text/plain form from another site",
       {{"Origin", "http://evil.example"}, {"Content-Type", "text/plain"}},
       http::status::forbidden},
      {"JSON from another site",
       {{"Origin", "http://evil.example"}, {"Content-Type", "application/json"}},
       http::status::forbidden},
      {"JSON from a sandboxed page",
       {{"Origin", "null"}, {"Content-Type", "application/json"}},
       http::status::forbidden},
      {"text/plain from the site",
       {{"Origin", allowed_origin}, {"Content-Type", "text/plain"}},
       http::status::unsupported_media_type},
      {"a urlencoded form",
       {{"Content-Type", "application/x-www-form-urlencoded"}},
       http::status::unsupported_media_type},
      {"a type that only begins alike",
       {{"Content-Type", "application/jsonp"}},
       http::status::unsupported_media_type},
      {"no Content-Type", {}, http::status::unsupported_media_type},
  };
  std::size_t stored = 0;
  for (const auto& c : cases) {
    // Uses handle() because post() would add a Content-Type of its own, and these cases are about
    // exactly that field.
    Response answer =
        api.handle(make_request(http::verb::post, "/comment", comment_json("Ada", "hi"), c.fields),
                   "127.0.0.1");
    EXPECT_EQ(answer.result(), c.status) << c.what << ": " << answer.body();
    if (c.status == http::status::ok) ++stored;
  }
  // The status alone could hide a comment that was stored and then refused; the count shows that
  // only the three accepted cases left one behind.
  EXPECT_EQ(api.comments().size(), stored);
}

TEST_F(ApiHandlerTest, StoresMarkupAsTextAndServesItEscaped) {
  ASSERT_EQ(
      api.post("/comment", comment_json("<b>Eve</b> & co", "<script>alert(1)</script>")).result(),
      http::status::ok);
  std::string body = api.get("/comment").body();
  EXPECT_THAT(body, HasSubstr(R"("name":"\u003cb\u003eEve\u003c/b\u003e \u0026 co")"));
  EXPECT_THAT(body, Not(HasSubstr("<")));
  ASSERT_EQ(api.comments().size(), 1u);
  EXPECT_EQ(api.comments()[0].Message, "<script>alert(1)</script>");
}

TEST(ApiRateLimitTest, RefusesAClientsCommentsBeyondTheLimitButNotOtherClients) {
  test_support::TempFolder folder{"orbelune-api-test"};
  // Three comments a minute; the loop below uses up the whole budget of 192.0.2.1.
  Api api(folder / "api.db", 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(api.post("/comment", comment_json("Ada", "hi"), "192.0.2.1").result(),
              http::status::ok);
  }
  // A mistaken post neither counts nor is refused for the limit.
  EXPECT_EQ(api.post("/comment", "{}", "192.0.2.1").result(), http::status::bad_request);
  Response refused = api.post("/comment", comment_json("Ada", "again"), "192.0.2.1");
  EXPECT_EQ(refused.result(), http::status::too_many_requests);
  // The window is one minute, so 60 seconds is the longest a client can have to wait for a turn.
  EXPECT_EQ(refused[http::field::retry_after], "60");
  EXPECT_EQ(api.post("/comment", comment_json("Bo", "hi"), "192.0.2.2").result(), http::status::ok);
  // Three from the first client and one from the second; neither the mistaken post nor the refused
  // one was stored.
  EXPECT_EQ(api.comments().size(), 4u);
}

TEST(ApiRateLimitTest, ACommentThatCouldNotBeStoredCostsNoTurn) {
  test_support::TempFolder folder{"orbelune-api-test"};
  // With a single turn to spend, one wrongly charged failure is enough to make the next post fail
  // with 429.
  Api api(folder / "api.db", 1);
  ASSERT_EQ(api.post("/comment", comment_json("Bo", "first"), "192.0.2.9").result(),
            http::status::ok);
  {
    // The log may not grow by another comment.
    test_support::FileSizeLimit full(std::filesystem::file_size(folder / "api.db-wal"));
    // The handler must give back the turn, or not take it, when the store fails. The client sees a
    // 500 here, not a refusal.
    EXPECT_EQ(api.post("/comment", comment_json("Ada", "lost"), "192.0.2.1").result(),
              http::status::internal_server_error);
  }
  // The size limit ended with the block above, so storing works again, and the turn that the
  // failed post did not use is spent here. The next post then finds none left.
  EXPECT_EQ(api.post("/comment", comment_json("Ada", "again"), "192.0.2.1").result(),
            http::status::ok);
  EXPECT_EQ(api.post("/comment", comment_json("Ada", "more"), "192.0.2.1").result(),
            http::status::too_many_requests);
  // "first" and "again" are there; "lost" and "more" are not.
  EXPECT_EQ(api.comments().size(), 2u);
}

// While the disk is full every post fails; the error log hears of it when storing starts
// failing and when it works again, not once per visitor.
TEST(ApiStoreFailureTest, AFullDiskIsToldOnceWhenPostsStartFailingAndOnceWhenTheyWorkAgain) {
  test_support::TempFolder folder{"orbelune-api-test"};
  Api api(folder / "api.db");
  ASSERT_EQ(api.post("/comment", comment_json("Bo", "first"), "192.0.2.9").result(),
            http::status::ok);
  // Capturing starts after the first successful post, so the captured text covers just the
  // failures and the recovery.
  testing::internal::CaptureStderr();
  {
    test_support::FileSizeLimit full(std::filesystem::file_size(folder / "api.db-wal"));
    // One failure would not tell a message per failure from a message per outage; twenty do. The
    // default limit of 1000 a minute keeps the rate limiter from answering instead of the store.
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(api.post("/comment", comment_json("Ada", "lost"), "192.0.2.1").result(),
                http::status::internal_server_error);
    }
  }
  EXPECT_EQ(api.post("/comment", comment_json("Ada", "again"), "192.0.2.1").result(),
            http::status::ok);
  // A second success must add nothing: MatchesRegex has to match the whole captured text, so
  // another "works again" line would fail it.
  EXPECT_EQ(api.post("/comment", comment_json("Ada", "more"), "192.0.2.1").result(),
            http::status::ok);
  std::string said = testing::internal::GetCapturedStderr();
  // The first line counts the one comment lost when it is written. The second gives the total for
  // the outage, 20, which includes that first one.
  EXPECT_THAT(said, testing::MatchesRegex(
                        "[0-9/: ]+api: storing a comment: [^\n]+; 1 comment lost; further "
                        "failures are counted until it works again\n"
                        "[0-9/: ]+api: storing a comment: works again; 20 comments lost while "
                        "it failed\n"));
}

TEST(ApiRateLimitTest, AllowsAgainOnceTheWindowHasPassed) {
  auto now = std::chrono::steady_clock::time_point{};
  // Reads the time from `now`, which the test moves by hand, so that a minute passes without
  // waiting and the edges of the window are hit exactly.
  api::RateLimiter limiter(2, std::chrono::seconds(60), [&] { return now; });
  EXPECT_TRUE(limiter.try_acquire("a"));
  now += std::chrono::seconds(30);
  EXPECT_TRUE(limiter.try_acquire("a"));
  EXPECT_FALSE(limiter.try_acquire("a"));
  now += std::chrono::seconds(30);  // the first has left the window, the second not yet
  // At second 60 the turn taken at 0 is exactly one window old and no longer counts, so one place
  // is free. The attempt refused at 30 takes up no place, or this call would be refused as well.
  EXPECT_TRUE(limiter.try_acquire("a"));
  EXPECT_FALSE(limiter.try_acquire("a"));
  now += std::chrono::seconds(60);
  // At second 120 the turns of 30 and 60 are both gone, the later one again exactly 60 seconds
  // old, so the full budget of two is back.
  EXPECT_TRUE(limiter.try_acquire("a"));
  EXPECT_TRUE(limiter.try_acquire("a"));
}

const std::string shipped_seed = std::string(ORBELUNE_SOURCE_DIR) + "/api/seed/blogposts.json";

TEST_F(ApiHandlerTest, EveryAnswerOfAListSharesOneCopyOfItsBytesUntilTheListChanges) {
  ASSERT_TRUE(api::seed_posts_from_file(*api.store, shipped_seed));
  ASSERT_EQ(api.post("/comment", comment_json("Ada", "first")).result(), http::status::ok);
  // Returns the handler's Answer itself and skips settle(), since the shared pointer to the bytes
  // and the constant_key can only be compared on the Answer.
  auto ask = [&](std::string_view target) {
    return api.handler.handle(make_request(http::verb::get, target), "127.0.0.1");
  };
  for (std::string_view target : {"/comment", "/blogpost"}) {
    SCOPED_TRACE(target);
    auto first = ask(target);
    auto second = ask(target);
    ASSERT_TRUE(first.bytes() && second.bytes());
    // An empty list is "[]", two bytes, so more than two means there is real content to share.
    EXPECT_GT(first.bytes()->size(), 2u);
    // Compares the pointers, not the text: equal text in two separate buffers would fail, because
    // each request would then cost a copy of the list.
    EXPECT_EQ(first.bytes().get(), second.bytes().get()) << "each answer holds a copy of the list";
    EXPECT_EQ(first.constant_key, second.constant_key);
  }
  // Kept across the next post on purpose. The new list must be a new buffer with a new key;
  // writing into the old buffer would change an answer that was already given out.
  auto before = ask("/comment");
  ASSERT_EQ(api.post("/comment", comment_json("Bo", "second")).result(), http::status::ok);
  auto after = ask("/comment");
  EXPECT_NE(*after.bytes(), *before.bytes());
  EXPECT_NE(after.constant_key, before.constant_key);
  EXPECT_THAT(after.body(), HasSubstr("second"));
  EXPECT_THAT(before.body(), Not(HasSubstr("second")))
      << "an answer still being sent keeps the bytes it began with";

  auto posts_before = ask("/blogpost");
  // Goes straight to the store because /blogpost takes no POST. The handler has to notice a change
  // that did not come through itself.
  auto added = api.store->add_post(
      BlogPost{"", "A new post", "Ada", "new-post", {.unix_seconds = 1800000000}});
  ASSERT_TRUE(added) << added.error();
  auto posts_after = ask("/blogpost");
  EXPECT_THAT(posts_after.body(), HasSubstr("A new post"));
  EXPECT_NE(posts_after.constant_key, posts_before.constant_key);
}

// Every value of the Vary fields, in order.
std::string vary_of(const Response& response) {
  // Vary may be sent as several fields, and indexing the response gives only the first of them.
  // Joining all the values makes one field holding "Accept-Encoding, Origin" and two separate
  // fields compare alike.
  std::string all;
  auto [first, last] = response.equal_range(http::field::vary);
  for (auto it = first; it != last; ++it)
    all += (all.empty() ? "" : ", ") + std::string(it->value());
  return all;
}

TEST(ApiCompressedListsTest, ListsComeInTheEncodingAskedForEachFormMadeOncePerListVersion) {
  test_support::TempFolder folder{"orbelune-api-test"};
  // Shared between the filter and the test, so that the test can wait for the background work and
  // count the finished encodings.
  auto encoder = std::make_shared<pwa::server::BackgroundEncoder>();
  // The filter is handed the handler of the lists and returns a wrapped one. Only the lists go
  // through it, which the last part of this test relies on.
  Api api(folder / "api.db", 1000, {}, [encoder](pwa::server::Handler lists) {
    return pwa::server::compress(std::move(lists), 1, encoder);
  });
  ASSERT_TRUE(api::seed_posts_from_file(*api.store, shipped_seed));
  // Forty similar comments give a list long and repetitive enough that both encodings are sure to
  // come out smaller than the plain text.
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(api.post("/comment", comment_json("Ada", "message " + std::to_string(i))).result(),
              http::status::ok);
  }
  struct Case {
    std::string encoding;
    std::function<std::optional<std::string>(std::string_view)> decoded;
  };
  // For zlib, 15 is the largest window and adding 16 asks for a gzip wrapper, so these bytes must
  // be a real gzip stream and not a bare deflate one.
  const std::vector<Case> cases = {
      {"gzip", [](std::string_view bytes) { return test_support::inflate_bytes(bytes, 16 + 15); }},
      {"br", [](std::string_view bytes) { return test_support::brotli_decompressed(bytes); }},
  };
  // Asks for both lists in both encodings from both origins, eight compressed answers in all, and
  // for each list once plain. It is run three times, so that the encoder's count can be compared
  // between rounds.
  auto expect_compressed_lists = [&] {
    for (std::string target : {"/comment", "/blogpost"}) {
      std::string plain = api.get(target).body();
      for (const auto& c : cases) {
        // The kept form is the same for every origin; each is still told only about its own.
        for (const std::string& origin : {allowed_origin, std::string("http://127.0.0.1:8000")}) {
          SCOPED_TRACE(target + " " + c.encoding + " " + origin);
          Response answer = api.handle(
              make_request(
                  http::verb::get, target, "",
                  {{"Accept-Encoding", "gzip, deflate, " + c.encoding}, {"Origin", origin}}),
              "127.0.0.1");
          EXPECT_EQ(answer.result(), http::status::ok);
          EXPECT_EQ(answer[http::field::content_encoding], c.encoding);
          EXPECT_EQ(answer[http::field::content_type], "application/json");
          EXPECT_EQ(answer[http::field::cache_control], "no-cache");
          // Exactly one such field, naming the origin that asked. Had the first asker's header
          // been kept along with the compressed bytes, the second origin would get a wrong or a
          // doubled one.
          EXPECT_EQ(answer.count(http::field::access_control_allow_origin), 1u);
          EXPECT_EQ(answer[http::field::access_control_allow_origin], origin);
          EXPECT_EQ(vary_of(answer), "Accept-Encoding, Origin");
          EXPECT_LT(answer.body().size(), plain.size());
          EXPECT_EQ(c.decoded(answer.body()), plain);
        }
      }
      // Asked for no encoding, the list is as it was, but a cache is told that it varies.
      Response identity = api.get(target);
      // No encoding was asked for, so none may be named. Vary still has to list Accept-Encoding,
      // or a shared cache could hand this plain form to everyone, or a compressed one to a client
      // that cannot read it.
      EXPECT_EQ(identity.count(http::field::content_encoding), 0u);
      EXPECT_EQ(vary_of(identity), "Accept-Encoding, Origin");
    }
  };
  expect_compressed_lists();
  // The encoder works in the background, so the count only holds still once it is idle.
  encoder->wait_idle();
  // The smallest form of each list in each encoding, once; asking again makes none.
  EXPECT_EQ(encoder->finished(), 4u);
  expect_compressed_lists();
  encoder->wait_idle();
  EXPECT_EQ(encoder->finished(), 4u);

  // A new comment is a new list, compressed anew, once.
  ASSERT_EQ(api.post("/comment", comment_json("Bo", "later")).result(), http::status::ok);
  expect_compressed_lists();
  encoder->wait_idle();
  // Only the comment list changed, so it alone is compressed again, once for each encoding: 4 + 2
  // = 6. The posts keep the forms they had.
  EXPECT_EQ(encoder->finished(), 6u);

  // Posts and refusals are not lists: they go out as they always did.
  std::vector<std::pair<std::string, std::string>> gzip = {{"Accept-Encoding", "gzip"},
                                                           {"Content-Type", "application/json"}};
  // One accepted post, one unknown path and one refused body. All three ask for gzip, so a
  // Content-Encoding here would mean that the compression reaches beyond the lists.
  for (auto [method, target, body] :
       {std::tuple{http::verb::post, "/comment", comment_json("Cy", "posted")},
        {http::verb::get, "/nothing", std::string()},
        {http::verb::post, "/comment", std::string("{")}}) {
    SCOPED_TRACE(target);
    Response answer = api.handle(make_request(method, target, body, gzip), "127.0.0.1");
    EXPECT_EQ(answer.count(http::field::content_encoding), 0u);
    EXPECT_EQ(vary_of(answer), "Origin");
  }
}

TEST_F(ApiHandlerTest, LetsOnlyTheSitesOriginsReadItsAnswers) {
  // Each allowed origin must get itself back, since a browser accepts only its own origin in this
  // header or a wildcard. Because the answer then depends on who asks, Vary has to name Origin.
  for (const std::string origin : {"http://localhost:8000", "http://127.0.0.1:8000"}) {
    Response list = api.get("/comment", origin);
    EXPECT_EQ(list[http::field::access_control_allow_origin], origin);
    EXPECT_EQ(list[http::field::vary], "Origin");

    // The question a browser asks before it sends JSON to another origin. The answer must allow
    // both the method and the Content-Type header, or the browser never sends the post itself.
    Response preflight =
        api.handle(make_request(http::verb::options, "/comment", "",
                                {{"Origin", origin},
                                 {"Access-Control-Request-Method", "POST"},
                                 {"Access-Control-Request-Headers", "content-type"}}),
                   "127.0.0.1");
    EXPECT_EQ(preflight.result(), http::status::no_content);
    EXPECT_EQ(preflight[http::field::access_control_allow_origin], origin);
    EXPECT_EQ(preflight[http::field::access_control_allow_methods], "GET, POST, OPTIONS");
    EXPECT_EQ(preflight[http::field::access_control_allow_headers], "Content-Type");
    // In seconds: a browser may reuse this permission for up to ten minutes before it asks again.
    EXPECT_EQ(preflight[http::field::access_control_max_age], "600");
    EXPECT_TRUE(preflight.body().empty());
  }
  Response posted =
      api.handle(make_request(http::verb::post, "/comment", comment_json("Ada", "hi"),
                              {{"Origin", allowed_origin}, {"Content-Type", "application/json"}}),
                 "127.0.0.1");
  EXPECT_EQ(posted.result(), http::status::ok);
  EXPECT_EQ(posted[http::field::access_control_allow_origin], allowed_origin);

  // Two of these differ from an allowed origin by a single character at the end, a slash or one
  // more digit in the port. They must fail, so a comparison by prefix would not do.
  for (const std::string origin :
       {"http://evil.example", "http://localhost:8000/", "http://localhost:80001", "null"}) {
    Response list = api.get("/comment", origin);
    // A read from elsewhere is still answered with 200. What keeps the page there from seeing the
    // body is the missing allow header, which the browser enforces.
    EXPECT_EQ(list.result(), http::status::ok);
    EXPECT_EQ(list.count(http::field::access_control_allow_origin), 0u) << origin;
    Response preflight = api.handle(
        make_request(http::verb::options, "/comment", "", {{"Origin", origin}}), "127.0.0.1");
    EXPECT_EQ(preflight.count(http::field::access_control_allow_origin), 0u) << origin;
    EXPECT_EQ(preflight.count(http::field::access_control_allow_methods), 0u) << origin;
  }
  // A request without an Origin gets no allow header either, rather than a default one.
  EXPECT_EQ(api.get("/comment").count(http::field::access_control_allow_origin), 0u);
}

TEST_F(ApiHandlerTest, AnswersUnknownPathsAnd405ForOtherMethods) {
  // "/comments" and "/comment/1" begin like a real path and must still not be found: a path has to
  // match as a whole.
  for (const char* target : {"/", "/comments", "/comment/1", "/web/app.wasm"}) {
    Response answer = api.get(target);
    EXPECT_EQ(answer.result(), http::status::not_found) << target;
    EXPECT_EQ(answer.body(), "404 page not found\n");
  }
  // `allow` is the exact value of the Allow field, which a 405 must carry. HEAD is listed wherever
  // GET is, and /checkonline, which takes only POST, lists neither.
  struct Case {
    http::verb method;
    const char* target;
    const char* allow;
  };
  for (const auto& c : {Case{http::verb::delete_, "/comment", "GET, HEAD, POST, OPTIONS"},
                        Case{http::verb::post, "/commenthash", "GET, HEAD, OPTIONS"},
                        Case{http::verb::put, "/blogpost", "GET, HEAD, OPTIONS"},
                        Case{http::verb::get, "/checkonline", "POST, OPTIONS"}}) {
    Response answer = api.handle(make_request(c.method, c.target), "127.0.0.1");
    EXPECT_EQ(answer.result(), http::status::method_not_allowed) << c.target;
    EXPECT_EQ(answer[http::field::allow], c.allow);
  }
  // The query is no part of the path that is matched, so this reaches the list, still empty here,
  // and not the 404 above.
  EXPECT_EQ(api.get("/comment?since=3").body(), "[]");
}

TEST_F(ApiHandlerTest, TwoStoresOnOneFileSeeEachOthersComments) {
  // A second store and handler on the same file, as a second API process would have. The two share
  // nothing in memory, so whatever one learns of the other's posts comes from the database.
  Api other(folder / "api.db");
  EXPECT_EQ(other.get("/comment").body(), "[]");  // read, and so cached, before the post
  ASSERT_EQ(api.post("/comment", comment_json("Ada", "from one")).result(), http::status::ok);
  // `other` has already kept an empty list, so it must notice that the file has changed and read
  // it again; serving what it kept would give 0.
  ASSERT_EQ(other.comments().size(), 1u);
  EXPECT_EQ(other.comments()[0].Message, "from one");
  EXPECT_EQ(other.get("/commenthash").body(), sha256_hex(other.get("/comment").body()) + "\n");

  // The same in the other direction, after which both must serve identical bytes and the same
  // digest.
  ASSERT_EQ(other.post("/comment", comment_json("Bo", "from two")).result(), http::status::ok);
  ASSERT_EQ(api.comments().size(), 2u);
  EXPECT_EQ(api.get("/comment").body(), other.get("/comment").body());
  EXPECT_EQ(api.get("/commenthash").body(), other.get("/commenthash").body());
}

TEST_F(ApiHandlerTest, SeedsTheShippedPostsOnceNewestFirst) {
  const std::string& seed = shipped_seed;
  auto seeded = api::seed_posts_from_file(*api.store, seed);
  ASSERT_TRUE(seeded) << seeded.error();
  // The return value is the number of posts added, not the number in the file; the second seeding
  // below relies on the difference.
  EXPECT_EQ(*seeded, 3u);
  Response answer = api.get("/blogpost");
  EXPECT_EQ(answer.result(), http::status::ok);
  EXPECT_EQ(answer[http::field::content_type], "application/json");
  auto posts = decode_blogposts(answer.body());
  ASSERT_TRUE(posts) << posts.error();
  ASSERT_EQ(posts->size(), 3u);

  std::set<std::string> paths;
  for (std::size_t i = 0; i < posts->size(); ++i) {
    const BlogPost& post = (*posts)[i];
    EXPECT_EQ(post.Author, "Corvash");
    EXPECT_FALSE(post.Title.empty());
    // Path begins with a slash, as the site serves it, so putting the source folder in front of it
    // names the file on disk.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(ORBELUNE_SOURCE_DIR) + post.Path))
        << post.Path;
    if (i > 0) {
      // Strictly later, so two shipped posts with the same second fail here: their order in the
      // list would not be settled by the time.
      EXPECT_GT((*posts)[i - 1].PostDate.unix_seconds, post.PostDate.unix_seconds);
    }
    paths.insert(post.Path);
  }
  std::set<std::string> shipped;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(ORBELUNE_SOURCE_DIR) +
                                                               "/web/blocks/posts")) {
    shipped.insert("/web/blocks/posts/" + entry.path().filename().string());
  }
  // Compares the two sets both ways: a file in the folder that no seeded post names fails, and so
  // does a seeded post whose file lies elsewhere. A new post therefore needs both its file and its
  // entry in the seed.
  EXPECT_EQ(paths, shipped);

  // A restart seeds again; the posts are there already, so nothing changes.
  api.store->close();
  Api restarted(folder / "api.db");
  auto again = api::seed_posts_from_file(*restarted.store, seed);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, 0u);
  EXPECT_EQ(restarted.get("/blogpost").body(), answer.body());
}

TEST_F(ApiHandlerTest, RefusesASeedWithIncompletePosts) {
  // The only thing this post lacks is its time. The message must count posts from 1, so the first
  // is "post 1".
  test_support::write_file(folder / "seed.json",
                           R"([{"title":"No time","author":"Corvash","path":"/x.html"}])");
  auto seeded = api::seed_posts_from_file(*api.store, (folder / "seed.json").string());
  ASSERT_FALSE(seeded);
  EXPECT_THAT(seeded.error(), HasSubstr("post 1 needs a title, an author, a path and a time"));
  EXPECT_FALSE(api::seed_posts_from_file(*api.store, (folder / "missing.json").string()));
  // Neither the incomplete seed nor the missing file may leave anything behind.
  EXPECT_EQ(api.get("/blogpost").body(), "[]");
}

TEST(ApiCheckOnlineTest, LooksOnlyAtAllowListedAddresses) {
  test_support::TempFolder folder{"orbelune-api-test"};
  TestSite up("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  // Listens but is not on the allowlist. It lets the test see whether a connection was attempted,
  // which the answer alone would not tell.
  SilentListener unlisted;
  Api api(folder / "api.db", 5, {up.address()});

  const std::string ask = R"({"url":")" + up.address() + "\"}";
  // The first ask is answered when the look ends, the next at once from it; both alike.
  auto check = [&] {
    // Keeps the Answer instead of settling it at once, since the test needs later() to tell an
    // answer that waits for a look from one given straight away.
    return api.handler.handle(
        make_request(http::verb::post, "/checkonline", ask, {{"Origin", allowed_origin}}),
        "127.0.0.1");
  };
  auto first = check();
  EXPECT_TRUE(first.later());
  Response waited = settle(first);
  auto second = check();
  EXPECT_FALSE(second.later());
  for (const Response& answer : {waited, settle(second)}) {
    EXPECT_EQ(answer.result(), http::status::ok);
    EXPECT_EQ(answer[http::field::content_type], "application/json");
    EXPECT_EQ(answer[http::field::access_control_allow_origin], allowed_origin);
    EXPECT_EQ(answer.body(), R"({"status":true})");
  }
  // Two asks but one connection: the second answer came from the result of the first look.
  EXPECT_EQ(up.connections(), 1);

  EXPECT_EQ(api.post("/checkonline", R"({"url":")" + unlisted.address() + "\"}").body(),
            R"({"status":false})");
  EXPECT_EQ(api.post("/checkonline", R"({"url":""})").body(), R"({"status":false})");
  // The false answers above were given without connecting. Had the API gone to look, a connection
  // would be waiting here.
  EXPECT_FALSE(unlisted.connection_waiting());

  // The body is held to the same strictness as a comment: a wrong type, an empty body, bytes after
  // a NUL and a repeated key are each a 400. The repeated key matters because the two values
  // differ, and only one of them is on the list.
  EXPECT_EQ(api.post("/checkonline", "[1]").result(), http::status::bad_request);
  EXPECT_EQ(api.post("/checkonline", R"({"url":5})").result(), http::status::bad_request);
  EXPECT_EQ(api.post("/checkonline", "").result(), http::status::bad_request);
  EXPECT_EQ(api.post("/checkonline", ask + std::string(1, '\0') + "x").result(),
            http::status::bad_request);
  EXPECT_EQ(api.post("/checkonline", R"({"url":"x","url":")" + up.address() + "\"}").result(),
            http::status::bad_request);
}

TEST(ApiTrustedProxyTest, GivesEachClientBehindATrustedProxyItsOwnBudget) {
  test_support::TempFolder folder{"orbelune-api-test"};
  auto store = Api::open(folder / "api.db");
  // One comment a minute for each client, so the second post charged to the same address is
  // refused at once and shows whom the handler took the client to be.
  api::RateLimiter limiter(1, std::chrono::minutes(1));
  api::OnlineChecker checker({}, api::ProbeOptions{});
  auto proxies = api::TrustedProxies::parse("127.0.0.1");
  ASSERT_TRUE(proxies);
  // Built by hand because Api always passes an empty set of proxies. The store, limiter and
  // checker are declared first and so outlive the handler.
  api::ApiHandler handler(*store, limiter, checker, api::Cors({allowed_origin}), *proxies);
  // `peer` is the address the connection comes from and `forwarded` is what X-Forwarded-For
  // claims. The tests below vary one against the other.
  auto post = [&](const std::string& peer, const std::string& forwarded) {
    std::vector<std::pair<std::string, std::string>> fields{{"Content-Type", "application/json"}};
    if (!forwarded.empty()) fields.emplace_back("X-Forwarded-For", forwarded);
    return settle(handler.handle(
                      make_request(http::verb::post, "/comment", comment_json("Ada", "hi"), fields),
                      peer))
        .result();
  };
  EXPECT_EQ(post("127.0.0.1", "203.0.113.5"), http::status::ok);
  // The same peer as before but another forwarded address: accepted, so the budget belongs to the
  // visitor and not to the proxy.
  EXPECT_EQ(post("127.0.0.1", "203.0.113.6"), http::status::ok);
  // A claim of its own to the left of what the proxy wrote buys a visitor nothing.
  EXPECT_EQ(post("127.0.0.1", "198.51.100.9, 203.0.113.5"), http::status::too_many_requests);
  // Nobody else is believed: this peer's one comment was its whole budget.
  EXPECT_EQ(post("198.51.100.20", "203.0.113.7"), http::status::ok);
  EXPECT_EQ(post("198.51.100.20", "203.0.113.8"), http::status::too_many_requests);
}

}  // namespace

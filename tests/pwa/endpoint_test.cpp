// The app's own endpoints: answered as JSON in front of the site (behind compression, never
// kept by the answer cache), answered in place to a page's render on the server, and called
// from the browser with typed values and typed errors.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "pwa/app.h"
#include "pwa/call_endpoint.h"
#include "pwa/json/records.h"
#include "pwa/server/answer_cache.h"
#include "pwa/server/encoding/compression.h"
#include "pwa/server/endpoints.h"
#include "pwa/server/site.h"
#include "pwa/testing/fake_browser.h"

namespace greeting {

struct Ask {
  std::string name;
};
struct Reply {
  std::string text;
};
// The four conversions sit in the namespace of Ask and Reply, where argument-dependent lookup can
// find them from code that knows neither type by name.
pwa::JsonValue to_json_value(const Ask& ask) {
  return pwa::JsonValue::make_object().set("name", pwa::JsonValue::make_string(ask.name));
}
// Fills `ask` in place and reports failure through the result. A body such as {"name":1} is valid
// JSON but fails here, which the server answers with 400.
pwa::Result<bool> from_json_value(const pwa::JsonValue& json, Ask& ask) {
  if (!json.is_object()) return pwa::Error{"an ask is an object"};
  return pwa::read_member(json, "name", "ask", ask.name);
}
pwa::JsonValue to_json_value(const Reply& reply) {
  return pwa::JsonValue::make_object().set("text", pwa::JsonValue::make_string(reply.text));
}
// Runs on the browser's side of a call: {"text":5} fails in read_member, and the caller gets the
// error "unreadable answer: " with status 0.
pwa::Result<bool> from_json_value(const pwa::JsonValue& json, Reply& reply) {
  if (!json.is_object()) return pwa::Error{"a reply is an object"};
  return pwa::read_member(json, "text", "reply", reply.text);
}

// One constant carries path, method and both types. The server registers its handler with it and
// the page calls with it, so the two sides cannot drift apart.
constexpr pwa::Endpoint<Ask, Reply> greet{"/api/greet", pwa::Method::post};
constexpr pwa::Endpoint<pwa::NoRequest, Reply> count{"/api/count", pwa::Method::get};

}  // namespace greeting

namespace {

using namespace pwa;
using namespace pwa::server;
using pwa::testing::FakeBrowser;

// A page that greets, on the server from its route hook and in the browser on a click.
class GreetingPage final : public ComponentOf<GreetingPage> {
 public:
  // On the server the answer comes within the call, while the page is there to take it.
  void on_route(Context& context) override {
    // Raised just around the call, so the callback can tell an answer that arrives inside greet()
    // from one that arrives later. It has to be lowered again, or a late answer would write to the
    // page directly.
    in_place = true;
    greet(context, "server");
    in_place = false;
  }
  Node render() override {
    return div().body(p().cls("said").text(said),
                      button().cls("ask").on_click(
                          [this](Context& context, Event&) { greet(context, "browser"); }));
  }
  void greet(Context& context, std::string name) {
    call_endpoint(context, greeting::greet, {std::move(name)},
                  [&context, this](const EndpointResult<greeting::Reply>& answer) {
                    // Built before the branch because `answer` is a reference handed to the
                    // callback, while a dispatched function may run after it has returned; the
                    // string is copied into that function. A refusal with status 422 reads "error
                    // 422: a name is needed".
                    std::string text = answer ? answer->text
                                              : "error " + decimal(answer.error().status) + ": " +
                                                    answer.error().message;
                    if (in_place) {
                      // Written at once so that the text is there when the server renders the page
                      // after the route hook.
                      said = text;
                    } else {
                      // Later: only a dispatch may reach the page, which may be gone by then.
                      context.dispatch([this, text](Context&) { said = text; });
                    }
                  });
  }
  std::string said;
  bool in_place = false;
};

// Builds the chain of handlers that a request passes: the answer cache first, then the endpoints,
// then the site. The members are initialised in the order they are declared and each uses earlier
// ones, so their order must be kept.
class Endpoints_ : public ::testing::Test {
 protected:
  Endpoints_() {
    app_.route<GreetingPage>("/");
    endpoints_.add(greeting::greet,
                   [](const greeting::Ask& ask) -> EndpointResult<greeting::Reply> {
                     // The error's status becomes the HTTP status and its message the "error"
                     // member of the JSON body.
                     if (ask.name.empty()) return EndpointError{422, "a name is needed"};
                     return greeting::Reply{"Hello, " + ask.name};
                   });
    // Counts real runs of the handler, so an answer that came from a cache would show an old
    // number.
    endpoints_.add(greeting::count,
                   [this](const NoRequest&) { return greeting::Reply{decimal(++counted_)}; });
    // with_endpoints serves requests that come over HTTP; this hands the same endpoints to the
    // site, for calls its pages make while they render.
    site_.set_endpoints(&endpoints_);
  }

  // Sends a request straight through the handler chain, with no socket. The 11 is Beast's notation
  // for HTTP/1.1, and prepare_payload sets the length fields from the body, so it must come after
  // the body is set.
  Response ask(http::verb method, const char* target, std::string body = "") {
    Request request{method, target, 11};
    request.set(http::field::host, "localhost");
    request.body() = std::move(body);
    request.prepare_payload();
    return to_response(handler_(request, "127.0.0.1"));
  }

  App app_;
  Endpoints endpoints_;
  Site site_{app_.router(), Shell{}, "no-static-folder"};
  AnswerCache cache_{with_endpoints(endpoints_, site_.handler())};
  Handler handler_ = cache_.handler();
  std::atomic<int> counted_ = 0;
};

TEST_F(Endpoints_, AnswerJsonInFrontOfTheSite) {
  struct Case {
    http::verb method;
    const char* target;
    const char* body;
    unsigned status;
    // Null where just the status and content type are checked, because the wording of a parse
    // error is not part of the contract.
    const char* answer;
  };
  const std::vector<Case> cases = {
      {http::verb::post, "/api/greet", R"({"name":"Ann"})", 200, R"({"text":"Hello, Ann"})"},
      {http::verb::post, "/api/greet?x=1", R"({"name":"Bo"})", 200, R"({"text":"Hello, Bo"})"},
      {http::verb::post, "/api/greet", R"({"name":""})", 422, R"({"error":"a name is needed"})"},
      {http::verb::post, "/api/greet", R"({"name":1})", 400, nullptr},
      {http::verb::post, "/api/greet", "not json", 400, nullptr},
      {http::verb::get, "/api/greet", "", 405, R"({"error":"this endpoint takes POST"})"},
  };
  for (const auto& c : cases) {
    auto answer = ask(c.method, c.target, c.body);
    EXPECT_EQ(answer.result_int(), c.status) << c.target << " " << c.body;
    EXPECT_EQ(answer[http::field::content_type], "application/json");
    if (c.answer) {
      EXPECT_EQ(answer.body(), c.answer) << c.body;
    }
  }
  // A 405 also has to name the accepted method in its Allow header.
  EXPECT_EQ(ask(http::verb::get, "/api/greet")[http::field::allow], "POST");
  EXPECT_EQ(ask(http::verb::get, "/").result_int(), 200) << "the site still answers";
  EXPECT_EQ(ask(http::verb::post, "/").result_int(), 405) << "and refuses bodies as before";
}

TEST_F(Endpoints_, AreNeverKeptByTheAnswerCache) {
  EXPECT_EQ(ask(http::verb::get, "/api/count").body(), R"({"text":"1"})");
  // The same target again: a kept answer would repeat "1".
  EXPECT_EQ(ask(http::verb::get, "/api/count").body(), R"({"text":"2"})");
  EXPECT_EQ(ask(http::verb::get, "/api/count")[http::field::cache_control], "no-store");
}

TEST_F(Endpoints_, AreCompressedAsPagesAre) {
  // A chain of its own, with compression where the fixture has the cache. The long name comes back
  // in the greeting, which makes the answer long and repetitive enough to be worth compressing.
  Handler compressed = compress(with_endpoints(endpoints_, site_.handler()), 1);
  Request request{http::verb::post, "/api/greet", 11};
  request.set(http::field::accept_encoding, "gzip");
  request.body() = R"({"name":")" + std::string(2000, 'a') + R"("})";
  request.prepare_payload();
  auto answer = compressed(request, "127.0.0.1");
  EXPECT_EQ(answer.field("Content-Encoding"), "gzip");
}

TEST_F(Endpoints_, AnswerAPagesRenderInPlaceOnTheServer) {
  auto page = ask(http::verb::get, "/");
  EXPECT_NE(page.body().find(R"(<p class="said">Hello, server</p>)"), std::string::npos)
      << page.body();
  // Its data is the endpoints' of the moment: no cache keeps the page, nor names its version.
  EXPECT_EQ(page[http::field::cache_control], "no-store");
  EXPECT_EQ(page.count(http::field::etag), 0U);
  auto script = page.body().find(R"(<script type="application/json" id="pwa-server-answers">)");
  EXPECT_NE(script, std::string::npos) << "the answers go with the page for hydration";
}

TEST_F(Endpoints_, AreCalledFromTheBrowserWithTypedValuesAndTypedErrors) {
  struct Case {
    const char* name;
    // With 0 nothing is served for the address, and the request fails before there is any status.
    int status;  // 0: no answer
    const char* body;
    const char* said;
  };
  // The "plain failure" row has a body that is not the JSON error form, so the message falls back
  // to "status 502".
  const std::vector<Case> cases = {
      {"ok", 200, R"({"text":"Hi"})", "Hi"},
      {"refused", 422, R"({"error":"a name is needed"})", "error 422: a name is needed"},
      {"plain failure", 502, "Bad Gateway", "error 502: status 502"},
      {"unreadable", 200, R"({"text":5})", "error 0: unreadable answer: "},
      {"unreachable", 0, "", "error 0: dial tcp: connection refused"},
  };
  for (const auto& c : cases) {
    // A new browser for each row keeps requests and served answers of earlier rows out of this
    // one.
    FakeBrowser browser;
    if (c.status) browser.serve("http://localhost:8000/api/greet", c.status, c.body);
    browser.open(app_, "/?from=test");
    browser.click(browser.find(".ask"));
    // Stops here on failure, because back() on an empty list is undefined.
    ASSERT_FALSE(browser.requests().empty());
    const auto& sent = browser.requests().back().request;
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, "http://localhost:8000/api/greet") << "the page's query is not sent";
    // The name "browser" shows that this is the request of the click and not one made by the route
    // hook.
    EXPECT_EQ(sent.body, R"({"name":"browser"})");
    // Compares the beginning, since the "unreadable" row leaves open what the JSON reader says
    // after the colon.
    EXPECT_TRUE(browser.find(".said")->inner_text().starts_with(c.said))
        << c.name << ": " << browser.find(".said")->inner_text();
  }
}

}  // namespace

#pragma once

// The answers the app's own endpoints gave the server's render of a page, carried in the page
// (a JSON array in the element `server_answers_id`) so that the browser's hydration renders
// what the server did: a request made while hydrating that the server answered gets the same
// answer at once, within the call, as it did on the server. Each is used once, and only while
// the page is hydrated; every later request goes to the network.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pwa/fetch.h"

namespace pwa::engine {

inline constexpr const char* server_answers_id = "pwa-server-answers";

// One answer as the page carries it.
std::string server_answer_json(std::string_view method, std::string_view path,
                               std::string_view body, const HttpResponse& answer);

class ServerAnswers {
 public:
  // Reads what the page carries ("" for nothing); what cannot be read is left out.
  void read(std::string_view json);
  // The answer the server gave `request` (to an address on any origin, by its path), taken out.
  std::optional<HttpResponse> take(const HttpRequest& request);
  void clear() { answers_.clear(); }

 private:
  struct Answered {
    std::string method;
    std::string path;
    std::string body;
    HttpResponse answer;
  };
  std::vector<Answered> answers_;
};

}  // namespace pwa::engine

/*
 * Talks to the site API: each call builds its address from the apiUrl setting, sends one request
 * and passes a Result to its callback. Failures to encode, to reach the API or to read its answer
 * all arrive as an Error through that same callback, which runs once per call.
 */
#include "src/data/site_api.h"

#include "entity/api_contract.h"
#include "pwa/json/records.h"

namespace orbelune {

using api_contract::check_online_path;
using api_contract::check_online_status_field;
using api_contract::check_online_url_field;
using api_contract::comment_path;
using entity::Comment;
using entity::encode_comment;
using pwa::Error;
using pwa::HttpRequest;
using pwa::HttpResponse;
using pwa::json_type_name;
using pwa::JsonObjectWriter;
using pwa::parse_json;
using pwa::read_member;
using pwa::Result;
using pwa::Services;

std::string ApiURL(Services& context) {
  return context.setting("apiUrl");
}

void getFromApi(Services& context, const char* path,
                pwa::Callback<void(Result<std::string>)> done) {
  context.fetch(HttpRequest::get(ApiURL(context) + path),
                [done = std::move(done)](Result<HttpResponse> response) {
                  // Only a missing answer is an Error here. The status is not passed on, so the
                  // body of a 404 reaches done just as that of a 200 does, and the caller finds
                  // out when decoding it.
                  if (!response) return done(Error{response.error()});
                  done(std::move(response->body));
                });
}

void checkOnline(Services& context, const std::string& address,
                 pwa::Callback<void(Result<bool>)> done) {
  std::string body;
  JsonObjectWriter request(body);
  request.string(check_online_url_field, address);
  // Completes the object in body, so it must come before body is moved into the request.
  request.close();
  context.fetch(
      HttpRequest::post(ApiURL(context) + check_online_path, std::move(body)),
      [done = std::move(done)](Result<HttpResponse> response) {
        if (!response) return done(Error{response.error()});
        auto answer = parse_json(response->body);
        if (!answer) return done(Error{answer.error()});
        // Valid JSON need not be an object: an answer of [] or 3 is turned away here, before a
        // member is looked up in it.
        if (!answer->is_object()) {
          return done(Error{std::string("json: cannot unmarshal ") + json_type_name(*answer) +
                            " into a status answer"});
        }
        bool online = false;
        if (auto read = read_member(*answer, check_online_status_field, "status answer", online);
            !read) {
          return done(Error{read.error()});
        }
        done(online);
      });
}

void postComment(Services& context, const Comment& comment, pwa::Callback<void(Result<int>)> done) {
  auto body = encode_comment(comment);
  // A comment that cannot be encoded is reported at once and nothing is sent.
  if (!body) return done(Error{body.error()});
  auto request = HttpRequest::post(ApiURL(context) + comment_path, std::move(*body));
  request.headers.emplace_back("Content-Type", "application/json");
  context.fetch(std::move(request), [done = std::move(done)](Result<HttpResponse> response) {
    if (!response) return done(Error{response.error()});
    // Any status counts as a result, 500 as much as 200; the caller decides which ones mean that
    // the comment was taken.
    done(response->status);
  });
}

}  // namespace orbelune

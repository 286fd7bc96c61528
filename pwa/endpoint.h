#pragma once

// A JSON endpoint of the app's own server, declared once in a header both builds see:
//
//   inline constexpr pwa::Endpoint<BookQuery, BookList> list_books{"/api/books",
//   pwa::Method::post};
//
// The server answers it with the handler it registers (pwa::server::Server::serve); the browser
// calls it with pwa::call_endpoint and gets the answer typed, or a typed error. The request and
// answer types say how they travel with two functions found beside them:
//
//   pwa::JsonValue to_json_value(const BookQuery&);
//   pwa::Result<bool> from_json_value(const pwa::JsonValue&, BookQuery&);
//
// A GET endpoint sends no request body: its request type is pwa::NoRequest.

#include <concepts>
#include <optional>
#include <string>
#include <utility>

#include "pwa/base/result.h"
#include "pwa/json/value.h"

namespace pwa {

enum class Method { get, post };

// The request of an endpoint that takes none.
struct NoRequest {
  bool operator==(const NoRequest&) const = default;
};
inline JsonValue to_json_value(const NoRequest&) {
  return JsonValue::make_object();
}
inline Result<bool> from_json_value(const JsonValue&, NoRequest&) {
  return true;
}

template <class T>
concept endpoint_value = std::default_initializable<T> &&
    requires(const T& value, T& out, const JsonValue& json) {
  { to_json_value(value) } -> std::same_as<JsonValue>;
  { from_json_value(json, out) } -> std::same_as<Result<bool>>;
};

template <endpoint_value Request, endpoint_value Answer>
struct Endpoint {
  const char* path;  // on the app's own origin, matched exactly
  Method method = Method::post;
  using request_type = Request;
  using answer_type = Answer;
};

// Why an endpoint gave no answer: its status (0 when none arrived, or it could not be read)
// and a text for people. A handler refuses with one too; its status then travels as it is.
struct EndpointError {
  int status = 0;
  std::string message;
};

// An endpoint's answer or its error: status 0 and no message for a result that holds a value.
template <class T>
using EndpointResult = Result<T, EndpointError>;

const char* method_name(Method method);

namespace detail {

// The error of an answer that is not 200: the message its body's {"error": "..."} gives, or
// its status alone.
EndpointError endpoint_error(int status, std::string_view body);
// The request's JSON, or the answer's, read strictly.
Result<JsonValue> read_endpoint_json(std::string_view body);

}  // namespace detail

// The JSON text of an endpoint's error answer.
std::string endpoint_error_json(std::string_view message);

}  // namespace pwa

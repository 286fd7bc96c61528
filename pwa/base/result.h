#pragma once

// A value or the text of the error that kept it from being made. Code shared with the browser
// build reports failures this way rather than by exceptions.
//
// An optional value beside an error text rather than a std::variant of the two: a variant's
// copies, moves and destruction go through tables of functions per alternative, which every
// Result type of the browser build carried into the download (0.7 KB gzip for the site).

#include <optional>
#include <string>
#include <utility>

namespace pwa {

struct Error {
  std::string text;
};

// What a Result of error type E is made from when it fails: the error itself, but for a text,
// which comes as an Error so that a Result<std::string> can tell a value from a failure.
template <class E>
struct FailureOf {
  using type = E;
  static E error(E failure) { return failure; }
};
template <>
struct FailureOf<std::string> {
  using type = Error;
  static std::string error(Error failure) { return std::move(failure.text); }
};

template <class T, class E = std::string>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(typename FailureOf<E>::type failure)    // NOLINT(google-explicit-constructor)
      : error_(FailureOf<E>::error(std::move(failure))) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // A failed Result has no value: asking for it stops the program, as it did with a variant.
  T& value() { return value_.value(); }
  const T& value() const { return value_.value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // Empty (a default E) for a Result that holds a value.
  const E& error() const { return error_; }

 private:
  std::optional<T> value_;
  E error_;
};

}  // namespace pwa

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

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}           // NOLINT(google-explicit-constructor)
  Result(Error error) : error_(std::move(error.text)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // A failed Result has no value: asking for it stops the program, as it did with a variant.
  T& value() { return value_.value(); }
  const T& value() const { return value_.value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // Empty for a Result that holds a value.
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

}  // namespace pwa

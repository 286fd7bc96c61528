#pragma once

// Data a component loads from one of the app's endpoints, with the state of the loading:
//
//   pwa::Resource<BookList> books;                      // a field of the component
//   books.load(context, list_books, {});                // from a hook or handler
//   if (books.loading()) ... else if (books.failed()) ... books.error().message ... *books.value()
//
// The component renders again once the answer is in. On the server a page's render calls the
// app's own endpoints in place, so a resource loaded from the route hook is ready before the
// server renders, and its first HTML holds the data; the browser's hydration is handed the same
// answers with the page (see engine/server_answers.h), so it renders the same without a request.

#include <optional>
#include <type_traits>
#include <utility>

#include "pwa/base/ref.h"
#include "pwa/call_endpoint.h"
#include "pwa/context.h"

namespace pwa {

template <class T>
class Resource {
 public:
  enum class State { idle, loading, ready, failed };

  State state() const { return state_; }
  bool loading() const { return state_ == State::loading; }
  bool ready() const { return state_ == State::ready; }
  bool failed() const { return state_ == State::failed; }
  // The last value loaded, kept while a later load is under way; null before the first.
  const T* value() const { return value_ ? &*value_ : nullptr; }
  const EndpointError& error() const { return error_; }
  // Counts the answers and errors taken: an input for a pwa::Derived of the value.
  unsigned version() const { return version_; }

  // Calls `endpoint` with `request` and keeps its answer or its error; `then` runs for the
  // component once it has either. A load started again before the last one answered wins: the
  // older answer is dropped. Only the resource's own component may call this, with its context.
  template <class Request>
  void load(Context& context, const Endpoint<Request, T>& endpoint,
            const std::type_identity_t<Request>& request, Step then = {}) {
    state_ = State::loading;
    unsigned ticket = ++ticket_;
    // Outlives the call: an answer that comes later must not read the call's frame.
    auto calling = make_ref<Calling>();
    call_endpoint(
        context, endpoint, request,
        [this, &context, ticket, calling, then = std::move(then)](EndpointResult<T> answer) {
          // Answered within the call (on the server, or from the server's answers at
          // hydration): the component is the one calling, and still here.
          auto keep = [this, ticket, then, answer = std::move(answer)](Context& c) {
            if (ticket != ticket_) return;
            take(answer);
            then(c);
          };
          if (calling->now) return keep(context);
          // Later: the context was kept alive by the request, and the dispatch is
          // dropped if the component is gone by now.
          context.dispatch(std::move(keep));
        });
    calling->now = false;
  }

 private:
  struct Calling : RefCounted {
    bool now = true;
  };

  void take(const EndpointResult<T>& answer) {
    ++version_;
    if (answer) {
      value_ = *answer;
      error_ = {};
      state_ = State::ready;
    } else {
      error_ = answer.error();
      state_ = State::failed;
    }
  }

  State state_ = State::idle;
  std::optional<T> value_;
  EndpointError error_;
  unsigned ticket_ = 0;
  unsigned version_ = 0;
};

}  // namespace pwa

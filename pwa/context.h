#pragma once

// What hooks, handlers, steps and tasks may ask of the framework. Every call runs for one
// component, whose context it gets; asynchronous tasks get a task context, which can reach the
// component only by dispatching a step to the UI thread.

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pwa/action.h"
#include "pwa/base/callback.h"
#include "pwa/base/result.h"
#include "pwa/fetch.h"

namespace pwa {

class Context;
class TaskContext;

using Step = Callback<void(Context&)>;
using Task = Callback<void(TaskContext&)>;
using GlobalActionHandler = Callback<void(TaskContext&, const Action&)>;
// The app's global handlers, one for each action name bound. An app binds a handful, so a list
// serves, without a map's code in the browser module.
struct GlobalHandler {
  std::string action;
  GlobalActionHandler handler;
};
using GlobalHandlers = std::vector<GlobalHandler>;
using StateReceiver = Callback<void(const std::any&)>;
using Condition = Callback<bool()>;

// What the UI thread and tasks share: the action bus, the state store, local storage, HTTP and
// the two output channels.
class Services {
 public:
  virtual ~Services() = default;

  // Hands the action to the bus and returns at once; delivery comes later.
  virtual void post_action(Action action) = 0;

  // The state store. Values are kept as copies; setting a key notifies its observers on the UI
  // thread.
  virtual void set_state(const std::string& key, std::any value) = 0;
  virtual std::optional<std::any> state(const std::string& key) = 0;
  template <class T>
  void get_state(const std::string& key, T& receiver) {
    if (auto value = state(key)) {
      if (const T* stored = std::any_cast<T>(&*value)) receiver = *stored;
    }
  }

  // Local storage, as the JSON text stored under each key; nothing for an absent key.
  // storage.h reads and writes typed values through these.
  virtual Result<std::optional<std::string>> local_storage_get(const std::string& key) = 0;
  virtual Result<bool> local_storage_set(const std::string& key, const std::string& json) = 0;

  virtual void fetch(HttpRequest request, HttpCallback done) = 0;
  // The SHA-256 digest of `data`, as 32 raw bytes.
  virtual void sha256(std::string data, Callback<void(Result<std::string>)> done) = 0;

  // The address of the page: the one open in the browser, or on the server the one asked for,
  // query included.
  virtual std::string page_url() = 0;
  // A setting the server hands to the browser through the shell (Shell::settings); empty when
  // there is none.
  virtual std::string setting(std::string_view name) = 0;

  // The framework's log, for errors.
  virtual void log_error(std::string_view message) = 0;
  // Writes `text` to the standard output (the browser's console) as it is; lines end with the
  // line breaks it holds.
  virtual void print(std::string_view text) = 0;
};

class TaskContext : public Services {
 public:
  // Runs `step` on the UI thread for the component that started the task, then renders it
  // again; dropped when that component is gone or the task belongs to none.
  virtual void dispatch(Step step) = 0;
};

class Context : public Services {
 public:
  // Asks for the component to be rendered again in the current update pass.
  virtual void update() = 0;
  // The same for the component and every component that encloses it.
  virtual void update_enclosing() = 0;
  // Runs `step` for the component on the UI thread, then renders it again. Dropped when the
  // component is gone by then.
  virtual void dispatch(Step step) = 0;
  // Runs `step` for the component once the current update pass has rendered everything.
  virtual void defer(Step step) = 0;
  // Runs `task` on the UI thread once the current update pass is over; its waits (HTTP,
  // hashing) do not hold the thread, and it reaches the component only through a dispatch.
  virtual void async(Task task) = 0;

  // Handles `name` with `handler` while the component is mounted, on the UI thread.
  virtual void handle_action(std::string name, ActionHandler handler) = 0;

  // Copies each value later set under `key` into `*receiver` and renders the component again,
  // while the component is mounted and `condition` holds. The current value, if any, is copied
  // at once.
  template <class T>
  // NOLINTNEXTLINE(performance-unnecessary-value-param): moved on; the check misreads templates
  void observe_state(const std::string& key, T* receiver, Condition condition) {
    observe(
        key,
        [receiver](const std::any& value) {
          if (const T* stored = std::any_cast<T>(&value)) *receiver = *stored;
        },
        std::move(condition));
  }
  virtual void observe(const std::string& key, StateReceiver receive, Condition condition) = 0;

  // The parameter `name` that the page's route captured from the address ("/book/:id" at
  // "/book/7": "7"); "" when the route has none of that name.
  virtual std::string route_param(std::string_view name) = 0;
  // Says that the address names nothing this page can show: the server answers the page with
  // status 404; the browser, which has no status to give, shows it as rendered.
  virtual void not_found() = 0;

  // Says that the component cannot show what it should: the nearest error boundary around it
  // (pwa/error_boundary.h) shows its fallback in place of everything inside it, and `message`
  // goes to the log, boundary or not.
  virtual void fail(std::string_view message) = 0;

  // Calls the resize hook of every component inside this one, then renders it again.
  virtual void resize_children() = 0;

  // The browser window's inner width in CSS pixels; 0 while rendering on the server.
  virtual int window_width() = 0;
  // The pointer's viewport position as carried by the last element event.
  virtual std::pair<int, int> pointer_position() = 0;
  // Whether a new version of the app has been installed in the background.
  virtual bool app_update_available() = 0;
  // Loads the current page again.
  virtual void reload() = 0;

  // The document's title, as the browser shows it.
  virtual void set_document_title(std::string_view title) = 0;
  // Shows `html` in a layer behind the whole page, with `classes` on the layer.
  virtual void set_background(std::string_view classes, std::string_view html) = 0;
};

}  // namespace pwa

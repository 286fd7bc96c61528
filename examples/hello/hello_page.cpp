#include "examples/hello/hello_page.h"

#include <algorithm>

#include "examples/hello/greeter.h"
#include "pwa/base/url.h"
#include "pwa/context.h"
#include "pwa/event.h"

namespace hello {

using namespace pwa;

// The server runs only this hook, before it writes the page; the browser runs it too before its
// first render, which takes that page over.
void HelloPage::on_pre_render(Context&) {
  side = "the server";
}

// The browser runs this one once the page is live. Everything that waits on the network starts
// here, never on the server.
void HelloPage::on_mount(Context& context) {
  side = "the browser";
  narrow = context.window_width() < 600;
  context.observe_state(motd_key, &motd, [] { return true; });
  context.post_action(Action(get_motd, {}, {{"path", "/web/motd.txt"}}));
}

void HelloPage::on_resize(Context& context) {
  narrow = context.window_width() < 600;
}

Node HelloPage::render() {
  return div()
      .cls("hello")
      .cls(narrow ? "narrow" : "wide")
      .body(p().cls("side").text("Drawn by " + side),
            when(!motd.empty(), [&] { return p().cls("motd").text(motd); }),
            // Keyed by name: turning the list around moves each greeter, waves and all.
            ul().body(range(
                names, [](const std::string& name) { return name; },
                [](std::size_t, const std::string& name) { return Greeter().Name(name); })),
            form()
                .on_submit([this](Context&, Event& event) {
                  event.prevent_default();
                  if (draft.empty() || std::count(names.begin(), names.end(), draft)) return;
                  names.insert(names.begin(), draft);
                  draft.clear();
                })
                .body(input()
                          .attr("name", "name")
                          .value(draft)
                          .on_input([this](Context&, Event& event) { draft = event.value(); }),
                      input().attr("type", "submit").attr("value", "Add")),
            elem("button").cls("reverse").text("Turn around").on_click([this](Context&, Event&) {
              std::reverse(names.begin(), names.end());
            }),
            a().attr("href", "/about").text("About"));
}

void fetch_motd(TaskContext& task, const Action& action) {
  std::string path = action.tag("path");
  if (path.empty()) return task.log_error("get_motd needs a path");
  std::string known;
  task.get_state(motd_key, known);
  if (!known.empty()) return;
  // Requests go to whole addresses; the page's own names the origin.
  auto address = with_path(task.page_url(), path);
  if (!address) return task.log_error(address.error());
  // The answer comes later, still inside this task; the state store hands it to every
  // component that observes the key, on the UI thread.
  task.fetch(HttpRequest::get(*address), [&task](const Result<HttpResponse>& answer) {
    if (!answer) return task.log_error(answer.error());
    if (answer->status == 200) task.set_state(motd_key, answer->body);
  });
}

}  // namespace hello

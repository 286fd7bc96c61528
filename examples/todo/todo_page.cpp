#include "examples/todo/todo_page.h"

#include <algorithm>

#include "pwa/context.h"
#include "pwa/event.h"

namespace todo {

using namespace pwa;

Node DonePage::render() {
  TodoList list;
  list.Ionly_done = true;
  return list;
}

void TodoList::on_mount(Context& context) {
  auto kept = load_items(context);
  if (!kept) return context.log_error(kept.error());
  items = std::move(*kept);
}

void TodoList::add(Context& context) {
  if (draft.empty()) return;
  std::int64_t id = 1;
  for (const auto& item : items) id = std::max(id, item.id + 1);
  items.push_back({id, draft, false});
  draft.clear();
  save(context);
}

void TodoList::save(Context& context) {
  if (auto saved = save_items(context, items); !saved) context.log_error(saved.error());
}

Node TodoList::row(const Item& item) {
  std::int64_t id = item.id;
  auto find = [this, id] {
    return std::find_if(items.begin(), items.end(), [id](const Item& i) { return i.id == id; });
  };
  return li()
      .cls(item.done ? "item done" : "item")
      .body(input()
                .attr("type", "checkbox")
                .checked(item.done)
                .on_change([this, find](Context& context, Event& event) {
                  if (auto found = find(); found != items.end()) found->done = event.checked();
                  save(context);
                }),
            span().text(item.title),
            elem("button").cls("remove").text("Remove").on_click(
                [this, find](Context& context, Event&) {
                  if (auto found = find(); found != items.end()) items.erase(found);
                  save(context);
                }));
}

Node TodoList::render() {
  std::vector<Item> shown;
  std::copy_if(items.begin(), items.end(), std::back_inserter(shown),
               [this](const Item& item) { return !Ionly_done || item.done; });
  return div().cls("todo").body(
      elem("nav").body(a().attr("href", "/").text("All"), a().attr("href", "/done").text("Done")),
      input()
          .cls("new")
          .attr("placeholder", "What needs doing?")
          .value(draft)
          .on_input([this](Context&, Event& event) { draft = event.value(); })
          .on_key_down([this](Context& context, Event& event) {
            if (event.key() == "Enter") add(context);
          }),
      ul().body(range(
          shown, [](const Item& item) { return item.id; },
          [this](std::size_t, const Item& item) { return row(item); })));
}

}  // namespace todo

#include "examples/todo/todo_list.h"

#include "pwa/json/records.h"
#include "pwa/storage.h"

namespace todo {

namespace {

pwa::Result<Item> item_of(const pwa::JsonValue& json) {
  if (!json.is_object()) return pwa::Error{"a kept todo item is not a record"};
  Item item;
  const auto* id = json.find("id");
  if (!id || !id->is_number()) return pwa::Error{"a kept todo item has no id"};
  item.id = static_cast<std::int64_t>(id->as_number());
  if (auto read = pwa::read_member(json, "title", "todo item", item.title); !read) {
    return pwa::Error{read.error()};
  }
  if (auto read = pwa::read_member(json, "done", "todo item", item.done); !read) {
    return pwa::Error{read.error()};
  }
  return item;
}

}  // namespace

pwa::Result<std::vector<Item>> load_items(pwa::Services& services) {
  auto kept = pwa::read_local(services, storage_key);
  if (!kept) return pwa::Error{kept.error()};
  std::vector<Item> items;
  if (!*kept) return items;
  if (!(*kept)->is_array()) return pwa::Error{"the kept todo list is not a list"};
  for (const auto& element : (*kept)->elements()) {
    auto item = item_of(element);
    if (!item) return pwa::Error{item.error()};
    items.push_back(std::move(*item));
  }
  return items;
}

pwa::Result<bool> save_items(pwa::Services& services, const std::vector<Item>& items) {
  auto list = pwa::JsonValue::make_array();
  for (const auto& item : items) {
    list.push(pwa::JsonValue::make_object()
                  .set("id", pwa::JsonValue::make_integer(item.id))
                  .set("title", pwa::JsonValue::make_string(item.title))
                  .set("done", pwa::JsonValue::make_bool(item.done)));
  }
  return pwa::write_local(services, storage_key, list);
}

}  // namespace todo

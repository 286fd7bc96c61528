#pragma once

// The todo items and how they are kept: in local storage under one key, as a JSON array of
// records, so that the list survives a reload.

#include <cstdint>
#include <string>
#include <vector>

#include "pwa/base/result.h"
#include "pwa/context.h"

namespace todo {

struct Item {
  std::int64_t id = 0;  // the key of the item's row: rows follow their item when the list changes
  std::string title;
  bool done = false;
};

inline constexpr const char* storage_key = "todo-items";

// The kept list; an empty one when nothing is kept yet. Fails when what is kept is not a list of
// items.
pwa::Result<std::vector<Item>> load_items(pwa::Services& services);
pwa::Result<bool> save_items(pwa::Services& services, const std::vector<Item>& items);

}  // namespace todo

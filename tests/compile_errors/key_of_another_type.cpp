// A keyed range whose key is neither a text nor a whole number.
// reason: list_key
#include <vector>

#include "pwa/node.h"

struct Item {
  double weight = 0;
};

pwa::Node list(const std::vector<Item>& items) {
  return pwa::range(  // error here
      items, [](const Item& item) { return item.weight; },
      [](std::size_t, const Item&) { return pwa::li(); });
}

#pragma once

// Actions: named messages on the app's bus, for components that do not hold each other.

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pwa/base/callback.h"

namespace pwa {

class Context;

// An action's tags, written as a map is: {{"path", "/a.html"}}. An action carries a tag or two,
// so a list serves, without a map's code in the browser module; of two tags with one key the
// first counts, as in a map built from the same list.
using ActionTags = std::vector<std::pair<std::string, std::string>>;

struct Action {
  Action() = default;
  explicit Action(std::string action_name, std::any action_value = {}, ActionTags action_tags = {})
      : name(std::move(action_name)),
        value(std::move(action_value)),
        tags(std::move(action_tags)) {}

  std::string name;
  std::any value;  // empty when the action carries none
  ActionTags tags;

  // The tag's text, or empty text when the action has no such tag.
  std::string tag(const std::string& key) const {
    for (const auto& [tag_key, text] : tags) {
      if (tag_key == key) return text;
    }
    return {};
  }
  // The value when it is a text; nothing for no value or a value of another type.
  std::optional<std::string> string_value() const {
    if (const auto* text = std::any_cast<std::string>(&value)) return *text;
    return std::nullopt;
  }
};

using ActionHandler = Callback<void(Context&, const Action&)>;

}  // namespace pwa

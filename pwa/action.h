#pragma once

// Actions: named messages on the app's bus, for components that do not hold each other.

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "pwa/callback.h"

namespace pwa {

class Context;

struct Action {
  Action() = default;
  explicit Action(std::string action_name, std::any action_value = {},
                  std::map<std::string, std::string> action_tags = {})
      : name(std::move(action_name)),
        value(std::move(action_value)),
        tags(std::move(action_tags)) {}

  std::string name;
  std::any value;  // empty when the action carries none
  std::map<std::string, std::string> tags;

  // The tag's text, or empty text when the action has no such tag.
  std::string tag(const std::string& key) const {
    auto found = tags.find(key);
    return found == tags.end() ? std::string() : found->second;
  }
  // The value when it is a text; nothing for no value or a value of another type.
  std::optional<std::string> string_value() const {
    if (const auto* text = std::any_cast<std::string>(&value)) return *text;
    return std::nullopt;
  }
};

using ActionHandler = Callback<void(Context&, const Action&)>;

}  // namespace pwa

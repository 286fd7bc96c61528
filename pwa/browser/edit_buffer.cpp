#include "pwa/browser/edit_buffer.h"

#include <algorithm>
#include <utility>

namespace pwa::browser {

using engine::DomEdit;

namespace {

constexpr std::uint32_t ascii_flag = 0x80000000u;

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// FNV-1a: names are short, and this is all a table of a few dozen needs.
std::uint32_t hash(std::string_view text) {
  std::uint32_t value = 2166136261u;
  for (char c : text) value = (value ^ static_cast<unsigned char>(c)) * 16777619u;
  return value;
}

}  // namespace

void EditBuffer::op(DomEdit op) {
  edits_.words.push_back(static_cast<std::uint32_t>(op));
}

void EditBuffer::word(std::uint32_t value) {
  edits_.words.push_back(value);
}

void EditBuffer::text(std::string_view text) {
  edits_.words.push_back(static_cast<std::uint32_t>(edits_.texts.size()));
  edits_.words.push_back(static_cast<std::uint32_t>(text.size()) |
                         (is_ascii(text) ? ascii_flag : 0));
  edits_.texts.append(text);
}

std::uint32_t EditBuffer::name(std::string_view name) {
  std::uint32_t mask = slots_.size() - 1;
  std::uint32_t at = hash(name) & mask;
  for (; slots_[at]; at = (at + 1) & mask) {
    if (names_[slots_[at] - 1] == name) return slots_[at] - 1;
  }
  auto index = static_cast<std::uint32_t>(names_.size());
  names_.emplace_back(name);
  slots_[at] = index + 1;
  op(DomEdit::define_name);
  word(index);
  text(name);
  // Kept at most half full, so that a search soon meets an empty slot.
  if (names_.size() * 2 > slots_.size()) {
    std::vector<std::uint32_t> grown(slots_.size() * 2);
    mask = grown.size() - 1;
    for (std::uint32_t i = 0; i < names_.size(); ++i) {
      std::uint32_t slot = hash(names_[i]) & mask;
      while (grown[slot]) slot = (slot + 1) & mask;
      grown[slot] = i + 1;
    }
    slots_ = std::move(grown);
  }
  return index;
}

void EditBuffer::take(Edits& batch) {
  batch.words.clear();
  batch.texts.clear();
  std::swap(edits_, batch);
}

}  // namespace pwa::browser

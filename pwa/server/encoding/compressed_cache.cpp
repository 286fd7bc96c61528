/*
 * Holds encoded answers in a list ordered by insertion, with one index by id and one from source
 * to id; put and remove change all three, and the byte and descriptor counts, under one mutex.
 * Lookups try memory first and then the disk store, whose hits are put back in memory. A lookup
 * does not move its entry, so eviction goes by age, not by use. The store is called without the
 * mutex held, so disk work does not hold up lookups in memory.
 */
#include "pwa/server/encoding/compressed_cache.h"

#include <iterator>

namespace pwa::server {

namespace {

// A kept body in memory or in a file without a name takes the same room (the file's in the page
// cache).
std::size_t held_bytes(const Answer& answer) {
  return static_cast<std::size_t>(answer.body_length().value_or(0));
}

}  // namespace

std::string compressed_form_id(std::string_view key, std::string_view encoding) {
  // The encoding never holds a newline, so the pair reads back unambiguously.
  std::string id(encoding);
  // A key "a.css" in "br" gives "br\na.css".
  id += '\n';
  id += key;
  return id;
}

Answer with_encoded_body(Answer encoded, std::string compressed, BodyUse use) {
  encoded.clear_body();
  if (use == BodyUse::kept && compressed.size() >= kept_as_file_size)
    encoded.set_body(OpenFile::holding(compressed));
  // Taken for small or per-request bodies, and as the fallback when no file could be made;
  // compressed has not been moved from before this point.
  if (!encoded.file()) encoded.set_body(std::make_shared<const std::string>(std::move(compressed)));
  return encoded;
}

std::optional<Answer> CompressedCache::find(std::string_view key, std::string_view encoding) {
  auto id = compressed_form_id(key, encoding);
  {
    std::lock_guard lock(mutex_);
    auto it = index_.find(id);
    if (it != index_.end()) return it->second->answer;
  }
  if (!store_) return std::nullopt;
  auto kept = store_->find(id);
  if (!kept) return std::nullopt;
  // A small form goes back to memory, where it is sent from; a large one stays a file.
  if (kept->file()->identity().size < kept_as_file_size) {
    auto bytes = kept->file()->read_whole();
    if (!bytes) return std::nullopt;
    kept->set_body(std::make_shared<const std::string>(std::move(*bytes)));
  }
  // Another thread may have filled this id since the lookup above; its entry then stays, and the
  // caller gets this form whether or not put keeps it.
  put(key, encoding, *kept, When::absent);
  return kept;
}

bool CompressedCache::replace_with_form(std::string_view key, std::string_view encoding,
                                        Answer head, std::string form) {
  head.clear_body();
  if (store_ && head.source) {
    auto id = compressed_form_id(key, encoding);
    auto source_id = compressed_form_id(head.source->string(), encoding);
    // A small form is sent from memory whether the store kept it or not.
    auto stored = store_->keep(id, source_id, head, form);
    if (stored && form.size() >= kept_as_file_size) {
      return replace(key, encoding, std::move(*stored));
    }
  }
  // keep was given a copy of head and only a view of form, so both are still intact here.
  return replace(key, encoding, with_encoded_body(std::move(head), std::move(form), BodyUse::kept));
}

void CompressedCache::store(std::string_view key, std::string_view encoding, Answer answer) {
  put(key, encoding, std::move(answer), When::always);
}

bool CompressedCache::store_new(std::string_view key, std::string_view encoding, Answer answer) {
  return put(key, encoding, std::move(answer), When::absent);
}

bool CompressedCache::replace(std::string_view key, std::string_view encoding, Answer answer) {
  return put(key, encoding, std::move(answer), When::present);
}

bool CompressedCache::put(std::string_view key, std::string_view encoding, Answer answer,
                          When when) {
  auto bytes = held_bytes(answer);
  // Refused before anything is removed, so an entry already under this id stays.
  if (bytes > capacity_) return false;
  auto id = compressed_form_id(key, encoding);
  std::string source_id;
  if (answer.source) source_id = compressed_form_id(answer.source->string(), encoding);
  std::lock_guard lock(mutex_);
  auto it = index_.find(id);
  if ((when == When::absent && it != index_.end()) ||
      (when == When::present && it == index_.end())) {
    return false;
  }
  // Superseded entries go before room is counted: with capacity 100 and 90 held, a 30-byte form
  // replacing a 20-byte one gives 70 + 30, and nothing else is evicted.
  if (it != index_.end()) remove(it->second);
  if (auto older = by_source_.find(source_id); !source_id.empty() && older != by_source_.end()) {
    remove(index_.at(older->second));
  }
  while (size_ + bytes > capacity_ && !entries_.empty()) remove(entries_.begin());
  std::size_t descriptor = answer.file() ? 1 : 0;
  // The oldest file goes when the descriptors run out; bodies in memory stay.
  for (auto entry = entries_.begin();
       descriptors_ + descriptor > descriptor_limit_ && entry != entries_.end();) {
    auto next = std::next(entry);
    if (entry->answer.file()) remove(entry);
    entry = next;
  }
  // The loop stops early once there is room; otherwise it has removed every file entry, so this
  // refuses a file only when the limit is 0.
  if (descriptors_ + descriptor > descriptor_limit_) return false;
  size_ += bytes;
  descriptors_ += descriptor;
  entries_.push_back(Entry{id, source_id, std::move(answer)});
  if (!source_id.empty()) by_source_[source_id] = id;
  index_.emplace(std::move(id), std::prev(entries_.end()));
  return true;
}

// The caller holds mutex_. The list node goes last, since the index keys are read from it.
void CompressedCache::remove(std::list<Entry>::iterator entry) {
  size_ -= held_bytes(entry->answer);
  if (entry->answer.file()) --descriptors_;
  if (!entry->source_id.empty()) by_source_.erase(entry->source_id);
  index_.erase(entry->id);
  entries_.erase(entry);
}

std::size_t CompressedCache::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

std::size_t CompressedCache::descriptors() const {
  std::lock_guard lock(mutex_);
  return descriptors_;
}

}  // namespace pwa::server

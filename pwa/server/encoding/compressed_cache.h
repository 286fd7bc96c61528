#pragma once

// The encoded answers the compression layer keeps, by the key of the plain body and the
// encoding, in memory and (for the final forms of files) on disk.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pwa/server/encoding/compression_store.h"
#include "pwa/server/encoding/encoding_levels.h"
#include "pwa/server/http/answer.h"

namespace pwa::server {

// Encoded answers by (key, encoding), bounded in the total size of their bodies and in the
// descriptors their files hold; the oldest entries go first when a new one needs room. An
// answer made from a file (its `source`) is kept in one version per encoding: storing the form
// of a changed file releases the old one's at once. The final forms of files go to a
// CompressedFormStore on disk as well, when there is one, and come back from it when memory
// had no room for them. Safe to use from many threads at once.
class CompressedCache {
 public:
  static constexpr std::size_t default_capacity = 64 * 1024 * 1024;
  static constexpr std::size_t default_descriptor_limit = 256;

  explicit CompressedCache(std::size_t capacity = default_capacity,
                           std::shared_ptr<CompressedFormStore> store = nullptr,
                           std::size_t descriptor_limit = default_descriptor_limit)
      : capacity_(capacity), descriptor_limit_(descriptor_limit), store_(std::move(store)) {}

  std::optional<Answer> find(std::string_view key, std::string_view encoding);
  // Stores (or replaces) the answer; one whose body is larger than the whole capacity is not
  // kept.
  void store(std::string_view key, std::string_view encoding, Answer answer);
  // Stores the answer only when nothing is kept under (key, encoding); whether it did.
  bool store_new(std::string_view key, std::string_view encoding, Answer answer);
  // Replaces what is kept under (key, encoding), and only that: an entry released meanwhile
  // (an older version of a file, or the oldest when room was needed) stays released.
  bool replace(std::string_view key, std::string_view encoding, Answer answer);
  // Replaces what is kept under (key, encoding) with `head` (an answer without a body) and
  // `form` as its body, written to the store too when the answer comes from a file.
  bool replace_with_form(std::string_view key, std::string_view encoding, Answer head,
                         std::string form);
  // The body bytes held now.
  std::size_t size() const;
  // The descriptors the kept bodies hold now.
  std::size_t descriptors() const;

 private:
  struct Entry {
    std::string id;
    std::string source_id;  // "" for an answer made from no file
    Answer answer;
  };
  enum class When { always, absent, present };

  bool put(std::string_view key, std::string_view encoding, Answer answer, When when);
  void remove(std::list<Entry>::iterator entry);

  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::size_t descriptor_limit_;
  std::shared_ptr<CompressedFormStore> store_;
  std::size_t size_ = 0;
  std::size_t descriptors_ = 0;
  std::list<Entry> entries_;  // oldest first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::unordered_map<std::string, std::string> by_source_;  // (source, encoding) -> id
};

// The one name of what is kept of `key`'s body in `encoding`, in memory, on disk and in the
// background encoder's queue.
std::string compressed_form_id(std::string_view key, std::string_view encoding);

// `encoded` with `compressed` as its body: a kept one from kept_as_file_size on in a file
// without a name, anything else in memory.
Answer with_encoded_body(Answer encoded, std::string compressed, BodyUse use);

}  // namespace pwa::server

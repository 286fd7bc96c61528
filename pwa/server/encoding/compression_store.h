#pragma once

// Compressed forms of files kept on disk, so that a form the memory cache has no room for is
// read back instead of made again: a crawl over more than that room would otherwise pay the
// highest levels again on every pass. The forms lie in a folder of the temporary folder that
// only this process reaches (made at the first form, removed with the store; one left by a
// process that ended without removing its own is removed by the next), each under a name of
// its own, and the store is bounded in their total size, the oldest going first. A form is
// kept under its id, which names the file's identity, so a changed file never finds the form
// of its older version; storing a new version of a source removes the old one's at once.
// Safe to use from many threads at once.

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pwa/server/http/answer.h"

namespace pwa::server {

class CompressedFormStore {
 public:
  static constexpr std::uint64_t default_capacity = 256 * 1024 * 1024;

  explicit CompressedFormStore(std::uint64_t capacity = default_capacity) : capacity_(capacity) {}
  ~CompressedFormStore();
  CompressedFormStore(const CompressedFormStore&) = delete;
  CompressedFormStore& operator=(const CompressedFormStore&) = delete;

  // Writes `bytes` as the body of the form `id`, made from `source_id` (one version per
  // source), and returns `head` (an answer without a body) with the kept file, open, as its
  // body; nothing when the disk refuses it or it is larger than the whole capacity.
  std::optional<Answer> keep(const std::string& id, const std::string& source_id, Answer head,
                             std::string_view bytes);
  // The form kept under `id`, its file open; nothing when there is none or it cannot be opened
  // now (out of descriptors, say).
  std::optional<Answer> find(const std::string& id) const;
  // The bytes of the forms kept now.
  std::uint64_t size() const;
  // The folder the forms lie in; empty before the first form.
  std::filesystem::path folder() const;

 private:
  struct Stored {
    std::string id;
    std::string source_id;
    std::string name;
    std::uint64_t size = 0;
    Answer head;
  };

  bool make_folder();
  void remove(std::list<Stored>::iterator stored);

  mutable std::mutex mutex_;
  std::uint64_t capacity_;
  std::uint64_t size_ = 0;
  std::uint64_t names_given_ = 0;
  std::filesystem::path folder_;
  bool folder_refused_ = false;
  std::list<Stored> stored_;  // oldest first
  std::unordered_map<std::string, std::list<Stored>::iterator> index_;
  std::unordered_map<std::string, std::string> by_source_;  // source -> id
};

}  // namespace pwa::server

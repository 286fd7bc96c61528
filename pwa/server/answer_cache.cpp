#include "pwa/server/answer_cache.h"

#include <atomic>
#include <list>
#include <unordered_map>

namespace pwa::server {

namespace {

struct Entry {
  std::string key;
  Answer answer;
  std::size_t bytes = 0;
};

// One thread's answers, most recently used first.
class ThreadCache {
 public:
  Entry* find(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return &*it->second;
  }

  void forget(std::string_view key) {
    if (auto it = index_.find(key); it != index_.end()) remove(it->second);
  }

  std::size_t size() const { return entries_.size(); }

  void store(Entry entry) {
    const auto& answer = entry.answer;
    entry.bytes =
        entry.key.size() + (answer.fields ? answer.fields->size() : 0) + answer.body().size();
    if (entry.bytes > AnswerCache::bytes_per_thread) return;
    forget(entry.key);
    if (answer.file && open_files_ >= AnswerCache::open_files_per_thread) {
      for (auto it = std::prev(entries_.end());; --it) {
        if (it->answer.file) {
          remove(it);
          break;
        }
      }
    }
    entries_.push_front(std::move(entry));
    bytes_ += entries_.front().bytes;
    if (entries_.front().answer.file) ++open_files_;
    index_.emplace(entries_.front().key, entries_.begin());
    while (entries_.size() > AnswerCache::entries_per_thread ||
           bytes_ > AnswerCache::bytes_per_thread) {
      remove(std::prev(entries_.end()));
    }
  }

 private:
  void remove(std::list<Entry>::iterator entry) {
    bytes_ -= entry->bytes;
    if (entry->answer.file) --open_files_;
    index_.erase(entry->key);
    entries_.erase(entry);
  }

  std::list<Entry> entries_;
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;  // views of the keys
  std::size_t bytes_ = 0;
  std::size_t open_files_ = 0;
};

ThreadCache& thread_cache() {
  thread_local ThreadCache cache;
  return cache;
}

std::atomic<unsigned> caches{0};

void append_field(std::string& key, const Request& request, http::field field) {
  auto [first, last] = request.equal_range(field);
  for (auto it = first; it != last; ++it) {
    key += it->value();
    key += ',';
  }
  key += '\n';
}

bool still_holds(const Answer& answer) {
  if (!answer.source) return true;
  auto identity = identify_file(*answer.source);
  return identity && *identity == answer.source_identity;
}

}  // namespace

AnswerCache::AnswerCache(Handler answer) : answer_(std::move(answer)), id_(++caches) {}

Answer AnswerCache::operator()(const Request& request, const std::string& peer) const {
  // GET and HEAD get the same answer (the connection leaves the body out for HEAD); anything
  // rarer is answered anew.
  auto method = request.method();
  if ((method != http::verb::get && method != http::verb::head) ||
      request.count(http::field::upgrade) > 0) {
    return answer_(request, peer);
  }
  thread_local std::string key;
  key.clear();
  key += std::to_string(id_);
  key += '\n';
  append_field(key, request, http::field::accept_encoding);
  append_field(key, request, http::field::if_none_match);
  key += request[http::field::host];
  key += '\n';
  key += request.target();

  auto& cache = thread_cache();
  if (auto* entry = cache.find(key)) {
    if (still_holds(entry->answer)) return entry->answer;
    cache.forget(key);
  }
  Answer answer = answer_(request, peer);
  // An answer the site marks no-store differs from one request to the next.
  bool keep = (answer.status == http::status::ok || answer.status == http::status::not_modified) &&
              !answer.stream && !answer.later && !answer.provisional &&
              answer.field("Cache-Control") != "no-store";
  if (keep) cache.store(Entry{key, answer});
  return answer;
}

std::size_t AnswerCache::kept_on_this_thread() {
  return thread_cache().size();
}

}  // namespace pwa::server

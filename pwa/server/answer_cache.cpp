#include "pwa/server/answer_cache.h"

#include <atomic>
#include <list>
#include <optional>
#include <unordered_map>

namespace pwa::server {

namespace {

using Clock = std::chrono::steady_clock;

struct Entry {
  std::string key;
  Answer answer;  // as sent: what only the layers behind the cache read is left out
  std::optional<std::filesystem::path> source;
  FileIdentity source_identity;
  std::vector<std::filesystem::path> source_shadows;
  Clock::time_point checked;  // when the source was last found as the answer was made from it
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
    if (answer.file() && open_files_ >= AnswerCache::open_files_per_thread) {
      for (auto it = std::prev(entries_.end());; --it) {
        if (it->answer.file()) {
          remove(it);
          break;
        }
      }
    }
    entries_.push_front(std::move(entry));
    bytes_ += entries_.front().bytes;
    if (entries_.front().answer.file()) ++open_files_;
    index_.emplace(entries_.front().key, entries_.begin());
    while (entries_.size() > AnswerCache::entries_per_thread ||
           bytes_ > AnswerCache::bytes_per_thread) {
      remove(std::prev(entries_.end()));
    }
  }

 private:
  void remove(std::list<Entry>::iterator entry) {
    bytes_ -= entry->bytes;
    if (entry->answer.file()) --open_files_;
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

// What of a request its answer depends on, as one key; nothing for a request that is answered
// anew every time (one asking to upgrade). One pass over the fields: each lookup by name is a
// walk down the fields' tree with a comparison without case at every step.
bool make_key(std::string& key, std::string_view cache_id, const Request& request) {
  thread_local std::string encodings, tags;
  encodings.clear();
  tags.clear();
  std::string_view host;
  for (const auto& field : request) {
    switch (field.name()) {
      case http::field::accept_encoding:
        encodings += field.value();
        encodings += ',';
        break;
      case http::field::if_none_match:
        tags += field.value();
        tags += ',';
        break;
      case http::field::host:
        if (host.empty()) host = field.value();
        break;
      case http::field::upgrade:
        return false;
      default:
        break;
    }
  }
  key.clear();
  key += cache_id;
  key += '\n';
  key += encodings;
  key += '\n';
  key += tags;
  key += '\n';
  key += host;
  key += '\n';
  key += request.target();
  return true;
}

// The same object under a count of this thread's own. A kept body and its fields are shared by
// the caches of every thread; a count that all of them change at every answer moves its cache
// line from core to core, where this one stays with the thread whose connections send it.
template <typename T>
std::shared_ptr<const T> counted_on_this_thread(const std::shared_ptr<const T>& shared) {
  if (!shared) return nullptr;
  auto owner = std::make_shared<const std::shared_ptr<const T>>(shared);
  return std::shared_ptr<const T>(owner, shared.get());
}

Entry entry_for(std::string key, Answer answer, Clock::time_point asked) {
  Entry entry;
  entry.key = std::move(key);
  entry.source = std::move(answer.source);
  entry.source_identity = answer.source_identity;
  entry.source_shadows = std::move(answer.source_shadows);
  answer.source_shadows.clear();
  entry.checked = asked;
  answer.source.reset();
  answer.constant_key.clear();
  answer.fields = counted_on_this_thread(answer.fields);
  if (answer.bytes()) answer.set_body(counted_on_this_thread(answer.bytes()));
  if (answer.file()) answer.set_body(counted_on_this_thread(answer.file()));
  entry.answer = std::move(answer);
  return entry;
}

bool still_holds(Entry& entry, Clock::duration revalidate_after) {
  if (!entry.source) return true;
  auto now = Clock::now();
  if (now - entry.checked < revalidate_after) return true;
  auto identity = identify_file(*entry.source);
  if (!identity || *identity != entry.source_identity) return false;
  for (const auto& shadow : entry.source_shadows) {
    if (identify_file(shadow)) return false;
  }
  entry.checked = now;
  return true;
}

}  // namespace

AnswerCache::AnswerCache(Handler answer, Clock::duration revalidate_after)
    : answer_(std::move(answer)),
      revalidate_after_(revalidate_after),
      cache_id_(std::to_string(++caches)) {}

Answer AnswerCache::operator()(const Request& request, const std::string& peer) const {
  // GET and HEAD get the same answer (the connection leaves the body out for HEAD); anything
  // rarer is answered anew.
  auto method = request.method();
  thread_local std::string key;
  if ((method != http::verb::get && method != http::verb::head) ||
      !make_key(key, cache_id_, request)) {
    return answer_(request, peer);
  }

  auto& cache = thread_cache();
  if (auto* entry = cache.find(key)) {
    if (still_holds(*entry, revalidate_after_)) return entry->answer;
    cache.forget(key);
  }
  // Taken before the answer is made, so that an edit made meanwhile is looked for in time.
  auto asked = Clock::now();
  Answer answer = answer_(request, peer);
  // An answer the site marks no-store differs from one request to the next.
  bool keep = (answer.status == http::status::ok || answer.status == http::status::not_modified) &&
              !answer.stream() && !answer.later() && !answer.provisional &&
              answer.field("Cache-Control") != "no-store";
  if (keep) cache.store(entry_for(key, answer, asked));
  return answer;
}

std::size_t AnswerCache::kept_on_this_thread() {
  return thread_cache().size();
}

}  // namespace pwa::server

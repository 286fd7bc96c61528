#include "pwa/server/site_responder.h"

#include <atomic>
#include <fstream>
#include <list>
#include <optional>
#include <unordered_map>

#include "pwa/server/compression.h"
#include "pwa/server/content_type.h"
#include "pwa/server/file_stream.h"
#include "pwa/server/static_folder.h"

namespace pwa::server {

namespace {

struct Entry {
  std::string key;
  Reply reply;
  std::optional<std::filesystem::path> file;  // checked against `identity` before each use
  FileIdentity identity;
  bool sent_by_kernel = false;  // the reply's body is the open file, sent with sendfile
  std::size_t bytes = 0;
};

// One thread's answers, most recently used first.
class ReplyCache {
 public:
  Entry* find(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return &*it->second;
  }

  std::size_t size() const { return entries_.size(); }

  void store(Entry entry) {
    entry.bytes = entry.key.size() + (entry.reply.fields ? entry.reply.fields->size() : 0) +
                  (entry.reply.body ? entry.reply.body->size() : 0);
    if (entry.bytes > SiteResponder::bytes_per_thread) return;
    if (auto it = index_.find(entry.key); it != index_.end()) remove(it->second);
    entries_.push_front(std::move(entry));
    bytes_ += entries_.front().bytes;
    index_.emplace(entries_.front().key, entries_.begin());
    while (entries_.size() > SiteResponder::entries_per_thread ||
           bytes_ > SiteResponder::bytes_per_thread) {
      remove(std::prev(entries_.end()));
    }
  }

 private:
  void remove(std::list<Entry>::iterator entry) {
    bytes_ -= entry->bytes;
    index_.erase(entry->key);
    entries_.erase(entry);
  }

  std::list<Entry> entries_;
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;  // views of the keys
  std::size_t bytes_ = 0;
};

ReplyCache& thread_cache() {
  thread_local ReplyCache cache;
  return cache;
}

// One thread's open files, by path, most recently used first: few, so that a thread holds few
// descriptors whatever the requests.
class OpenFiles {
 public:
  static constexpr std::size_t most = 8;

  // The file at `path` opened as it is now, reused while its identity is `identity`.
  std::shared_ptr<const OpenFile> get(const std::filesystem::path& path,
                                      const FileIdentity& identity) {
    for (auto it = files_.begin(); it != files_.end(); ++it) {
      if (it->first != path.native()) continue;
      if (it->second->identity() == identity) {
        files_.splice(files_.begin(), files_, it);
        return files_.front().second;
      }
      files_.erase(it);
      break;
    }
    auto file = OpenFile::open(path);
    if (!file) return nullptr;
    files_.emplace_front(path.native(), file);
    if (files_.size() > most) files_.pop_back();
    return file;
  }

 private:
  std::list<std::pair<std::string, std::shared_ptr<const OpenFile>>> files_;
};

OpenFiles& thread_open_files() {
  thread_local OpenFiles files;
  return files;
}

std::atomic<unsigned> responders{0};

std::string_view accept_encoding(const Request& request, std::string& joined) {
  auto [first, last] = request.equal_range(http::field::accept_encoding);
  if (first == last) return {};
  if (std::next(first) == last) return first->value();
  for (auto it = first; it != last; ++it) {
    if (!joined.empty()) joined += ',';
    joined += it->value();
  }
  return joined;
}

std::string sniffed_type(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[512];
  in.read(head, sizeof head);
  return std::string(
      sniff_content_type(std::string_view(head, static_cast<std::size_t>(in.gcount()))));
}

}  // namespace

SiteResponder::SiteResponder(Site& site, Handler answer, int level)
    : site_(site), answer_(std::move(answer)), level_(level), id_(++responders) {}

Reply SiteResponder::operator()(const Request& request) const {
  // Only plain GETs are kept; anything rarer is answered anew.
  if (request.method() != http::verb::get || request.count(http::field::upgrade) > 0) {
    return to_reply(answer_(request));
  }
  std::string joined;
  std::string_view encoding =
      level_ == no_compression ? "" : select_encoding(accept_encoding(request, joined));

  thread_local std::string key;
  key.clear();
  key += std::to_string(id_);
  key += '\n';
  key += encoding;
  key += '\n';
  auto if_none_match = request.find(http::field::if_none_match);
  bool not_modified = if_none_match != request.end() && if_none_match->value() == site_.etag();
  if (not_modified) {
    key += "304";
  } else {
    key += request[http::field::host];
    key += '\n';
    key += request.target();
  }

  auto& cache = thread_cache();
  if (auto* entry = cache.find(key)) {
    if (!entry->file) return entry->reply;
    if (auto identity = identify_file(*entry->file); identity && *identity == entry->identity) {
      if (!entry->sent_by_kernel) return entry->reply;
      if (auto file = thread_open_files().get(*entry->file, *identity);
          file && file->identity() == *identity) {
        Reply reply = entry->reply;
        reply.stream = file_stream(std::move(file));
        return reply;
      }
    }
  }

  Entry entry;
  if (!not_modified) {
    auto address = site_.locate(request.target());
    if (address.kind == Site::Address::Kind::file) {
      entry.file = site_.file_on_disk(address.file);
      auto identity = entry.file ? identify_file(*entry.file) : std::nullopt;
      if (!identity) return to_reply(answer_(request));  // refused or missing: a 404
      // Uncompressed, a large file goes from the page cache straight to the socket.
      if (encoding.empty() && identity->size >= sendfile_size) {
        auto file = thread_open_files().get(*entry.file, *identity);
        if (!file) return to_reply(answer_(request));
        Reply reply = streamed_file(request, *entry.file, address.file, encoding, file);
        entry.key = key;
        entry.identity = file->identity();
        entry.sent_by_kernel = true;
        entry.reply = reply;
        entry.reply.stream.reset();
        cache.store(std::move(entry));
        return reply;
      }
      if (identity->size > StaticFolder::in_memory_limit) {
        auto file = OpenFile::open(*entry.file);
        if (!file) return to_reply(answer_(request));
        return streamed_file(request, *entry.file, address.file, encoding, std::move(file));
      }
      entry.identity = *identity;
    }
  }
  Response response = answer_(request);
  // An answer the site marks no-store differs from one request to the next.
  bool changing = response[http::field::cache_control] == "no-store";
  Reply reply = to_reply(std::move(response));
  bool keep = !changing && (not_modified ? reply.status == http::status::not_modified
                                         : reply.status == http::status::ok);
  if (keep && !reply.stream) {
    entry.key = key;
    entry.reply = reply;
    cache.store(std::move(entry));
  }
  return reply;
}

std::size_t SiteResponder::kept_on_this_thread() {
  return thread_cache().size();
}

Reply SiteResponder::streamed_file(const Request&, const std::filesystem::path& path,
                                   std::string_view name, std::string_view encoding,
                                   std::shared_ptr<const OpenFile> file) const {
  auto stream = file_stream(std::move(file));
  std::string type(content_type_for_path(name));
  if (type.empty()) type = sniffed_type(path);
  std::string fields =
      "Content-Type: " + type + "\r\nCache-Control: no-cache\r\nETag: " + site_.etag() + "\r\n";
  if (level_ != no_compression) fields += "Vary: Accept-Encoding\r\n";
  if (!encoding.empty()) {
    if (auto compressed = deflating_stream(stream, encoding, level_)) {
      stream = std::move(compressed);
      fields += "Content-Encoding: " + std::string(encoding) + "\r\n";
    }
  }
  Reply reply;
  reply.fields = std::make_shared<const std::string>(std::move(fields));
  reply.stream = std::move(stream);
  return reply;
}

}  // namespace pwa::server

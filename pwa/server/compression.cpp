#include "pwa/server/compression.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "pwa/server/content_type.h"
#include "pwa/text.h"

namespace pwa::server {

namespace {

// 16 + 15 asks zlib for the gzip wrapper, -15 for a bare DEFLATE stream; both use a 32 KiB window.
constexpr int gzip_window_bits = 16 + 15;
constexpr int raw_deflate_window_bits = -15;
constexpr std::size_t sniff_length = 512;

std::string cache_id(std::string_view key, std::string_view encoding) {
  // The encoding never holds a newline, so the pair reads back unambiguously.
  std::string id(encoding);
  id += '\n';
  id += key;
  return id;
}

// One compressor per thread and format, reset between answers: setting zlib's state up anew
// costs many times what compressing a page does.
class Deflater {
 public:
  Deflater(int window_bits, int level) : window_bits_(window_bits), level_(level) {
    ready_ = deflateInit2(&stream_, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool matches(int window_bits, int level) const {
    return window_bits_ == window_bits && level_ == level;
  }
  // A stream ready for a new answer, or nullptr when zlib could not set one up.
  z_stream* fresh() {
    if (!ready_ || deflateReset(&stream_) != Z_OK) return nullptr;
    return &stream_;
  }

 private:
  z_stream stream_{};
  int window_bits_;
  int level_;
  bool ready_ = false;
};

z_stream* thread_stream(int window_bits, int level) {
  thread_local std::vector<std::unique_ptr<Deflater>> deflaters;
  for (auto& deflater : deflaters) {
    if (deflater->matches(window_bits, level)) return deflater->fresh();
  }
  deflaters.push_back(std::make_unique<Deflater>(window_bits, level));
  return deflaters.back()->fresh();
}

std::optional<std::string> deflate_bytes(std::string_view data, int window_bits, int level) {
  z_stream* compressor = thread_stream(window_bits, level);
  if (!compressor) return std::nullopt;
  z_stream& stream = *compressor;
  std::string out;
  constexpr std::size_t chunk = 1u << 30;  // zlib counts in uInt
  char buffer[16384];
  int result = Z_OK;
  std::size_t offset = 0;
  do {
    std::size_t take = std::min(chunk, data.size() - offset);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
    stream.avail_in = static_cast<uInt>(take);
    offset += take;
    int flush = offset == data.size() ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) break;
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (result != Z_STREAM_ERROR && offset < data.size());
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

std::string joined_field(const Request& request, http::field field) {
  std::string value;
  auto [first, last] = request.equal_range(field);
  for (auto it = first; it != last; ++it) {
    if (!value.empty()) value += ',';
    value += it->value();
  }
  return value;
}

bool varies_on_encoding(const Response& response) {
  auto [first, last] = response.equal_range(http::field::vary);
  for (auto it = first; it != last; ++it) {
    std::string_view rest = it->value();
    while (!rest.empty()) {
      auto comma = rest.find(',');
      auto token = trim(rest.substr(0, comma));
      if (token == "*" || boost::beast::iequals(token, "Accept-Encoding")) return true;
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
  }
  return false;
}

// Replaces the body with its `encoding` form; leaves the answer as it is when zlib fails.
void encode(Response& response, std::string_view encoding, int level, bool head,
            std::string_view key, CompressedCache& cache) {
  // A body already encoded by the site is not encoded twice.
  if (response.count(http::field::content_encoding) > 0) return;

  bool body_sent = status_has_body(response.result()) && !head;
  std::string compressed;
  if (body_sent) {
    auto cached = key.empty() ? nullptr : cache.find(key, encoding);
    if (cached) {
      compressed = *cached;
    } else {
      int window = encoding == "gzip" ? gzip_window_bits : raw_deflate_window_bits;
      auto out = deflate_bytes(response.body(), window, level);
      if (!out) return;
      compressed = std::move(*out);
      if (!key.empty()) cache.store(key, encoding, compressed);
    }
  }

  if (response.count(http::field::content_type) == 0 && status_has_body(response.result())) {
    std::string_view body = response.body();
    response.set(http::field::content_type, sniff_content_type(body.substr(0, sniff_length)));
  }
  response.erase(http::field::content_length);
  response.set(http::field::content_encoding, encoding);
  response.body() = std::move(compressed);
}

// A compressor of its own per stream: streams of one thread interleave.
class DeflatingStream : public BodyStream {
 public:
  DeflatingStream(std::shared_ptr<BodyStream> source, int window_bits, int level)
      : source_(std::move(source)), input_(64 * 1024) {
    ready_ = deflateInit2(&stream_, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~DeflatingStream() override {
    if (ready_) deflateEnd(&stream_);
  }
  bool ready() const { return ready_; }

  std::optional<std::uint64_t> size() const override { return std::nullopt; }

  std::size_t read(char* out, std::size_t capacity, std::error_code& error) override {
    if (finished_) return 0;
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    auto given = static_cast<uInt>(std::min<std::size_t>(capacity, 1u << 30));
    stream_.avail_out = given;
    while (stream_.avail_out > 0) {
      if (stream_.avail_in == 0 && !source_done_) {
        auto got = source_->read(input_.data(), input_.size(), error);
        if (error) return 0;
        source_done_ = got == 0;
        stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
        stream_.avail_in = static_cast<uInt>(got);
      }
      int result = deflate(&stream_, source_done_ ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        finished_ = true;
        break;
      }
      if (result != Z_OK && result != Z_BUF_ERROR) {
        error = std::make_error_code(std::errc::io_error);
        return 0;
      }
    }
    return given - stream_.avail_out;
  }

 private:
  std::shared_ptr<BodyStream> source_;
  std::vector<char> input_;
  z_stream stream_{};
  bool ready_ = false;
  bool source_done_ = false;
  bool finished_ = false;
};

}  // namespace

std::optional<std::string> gzip_compressed(std::string_view data, int level) {
  return deflate_bytes(data, gzip_window_bits, level);
}

std::shared_ptr<BodyStream> deflating_stream(std::shared_ptr<BodyStream> source,
                                             std::string_view encoding, int level) {
  int window = encoding == "gzip" ? gzip_window_bits : raw_deflate_window_bits;
  auto stream = std::make_shared<DeflatingStream>(std::move(source), window, level);
  if (!stream->ready()) return nullptr;
  return stream;
}

void mark_cacheable(Response& response, std::string_view key) {
  if (!key.empty()) response.set(cache_key_field, key);
}

std::shared_ptr<const std::string> CompressedCache::find(std::string_view key,
                                                         std::string_view encoding) const {
  std::lock_guard lock(mutex_);
  auto it = index_.find(cache_id(key, encoding));
  return it == index_.end() ? nullptr : it->second->bytes;
}

void CompressedCache::store(std::string_view key, std::string_view encoding,
                            std::string compressed) {
  if (compressed.size() > capacity_) return;
  auto id = cache_id(key, encoding);
  auto bytes = std::make_shared<const std::string>(std::move(compressed));
  std::lock_guard lock(mutex_);
  if (auto it = index_.find(id); it != index_.end()) {
    size_ -= it->second->bytes->size();
    entries_.erase(it->second);
    index_.erase(it);
  }
  while (size_ + bytes->size() > capacity_ && !entries_.empty()) {
    size_ -= entries_.front().bytes->size();
    index_.erase(entries_.front().id);
    entries_.pop_front();
  }
  size_ += bytes->size();
  entries_.push_back(Entry{id, std::move(bytes)});
  index_.emplace(std::move(id), std::prev(entries_.end()));
}

std::size_t CompressedCache::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

std::string_view select_encoding(std::string_view accept_encoding) {
  while (true) {
    auto comma = accept_encoding.find(',');
    auto token = trim(accept_encoding.substr(0, comma));
    if (token == "gzip" || token == "deflate") return token == "gzip" ? "gzip" : "deflate";
    if (comma == std::string_view::npos) return "";
    accept_encoding.remove_prefix(comma + 1);
  }
}

Handler compress(Handler site, int level) {
  if (level < Z_DEFAULT_COMPRESSION || level > Z_BEST_COMPRESSION) {
    throw std::invalid_argument("compression level " + std::to_string(level) +
                                " is outside -1 to 9");
  }
  auto cache = std::make_shared<CompressedCache>();
  return [site = std::move(site), level, cache](const Request& request) {
    auto encoding = select_encoding(joined_field(request, http::field::accept_encoding));
    Response response;
    if (encoding.empty() || request.count(http::field::upgrade) > 0) {
      response = site(request);
    } else {
      Request plain = request;
      plain.erase(http::field::accept_encoding);
      response = site(plain);
      std::string key(response[cache_key_field]);
      encode(response, encoding, level, request.method() == http::verb::head, key, *cache);
    }
    response.erase(cache_key_field);
    if (!varies_on_encoding(response)) response.insert(http::field::vary, "Accept-Encoding");
    return response;
  };
}

}  // namespace pwa::server

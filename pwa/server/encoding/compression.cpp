#include "pwa/server/encoding/compression.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "pwa/base/text.h"
#include "pwa/server/encoding/brotli.h"
#include "pwa/server/http/content_type.h"

namespace pwa::server {

namespace {

// 16 + 15 asks zlib for the gzip wrapper, -15 for a bare DEFLATE stream; both use a 32 KiB window.
constexpr int gzip_window_bits = 16 + 15;
constexpr int raw_deflate_window_bits = -15;

// What a stream reads of its source at a time: each client's stream holds it while it reads.
constexpr std::size_t streamed_input_size = 16 * 1024;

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

// A compressor of its own per stream, since streams of one thread interleave; set up at the
// first read, so that an answer to HEAD, which reads nothing, costs none.
class DeflatingStream : public BodyStream {
 public:
  DeflatingStream(std::shared_ptr<BodyStream> source, int window_bits, int level)
      : source_(std::move(source)), window_bits_(window_bits), level_(level) {}
  DeflatingStream(const DeflatingStream&) = delete;
  DeflatingStream& operator=(const DeflatingStream&) = delete;
  ~DeflatingStream() override {
    if (ready_) deflateEnd(&stream_);
  }

  std::size_t read(char* out, std::size_t capacity, std::error_code& error) override {
    if (finished_) return 0;
    if (!ready_) {
      if (deflateInit2(&stream_, level_, Z_DEFLATED, window_bits_, streamed_zlib_memory_level,
                       Z_DEFAULT_STRATEGY) != Z_OK) {
        error = std::make_error_code(std::errc::not_enough_memory);
        return 0;
      }
      ready_ = true;
      input_.resize(streamed_input_size);
    }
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
  int window_bits_;
  int level_;
  std::vector<char> input_;
  z_stream stream_{};
  bool ready_ = false;
  bool source_done_ = false;
  bool finished_ = false;
};

// A file's bytes from its start, for a compressor.
class FileReader : public BodyStream {
 public:
  explicit FileReader(std::shared_ptr<const OpenFile> file) : file_(std::move(file)) {}

  std::size_t read(char* out, std::size_t capacity, std::error_code& error) override {
    auto size = file_->identity().size;
    if (offset_ >= size) return 0;
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size - offset_));
    auto got = file_->read_at(offset_, out, want, error);
    if (error) return 0;
    // A file shorter than it was at opening ends the answer with an error.
    if (got == 0) {
      error = std::make_error_code(std::errc::io_error);
      return 0;
    }
    offset_ += got;
    return got;
  }

 private:
  std::shared_ptr<const OpenFile> file_;
  std::uint64_t offset_ = 0;
};

std::string first_bytes(const Answer& answer) {
  if (const auto& bytes = answer.bytes()) return bytes->substr(0, sniffed_length);
  if (const auto& file = answer.file()) return file->first_bytes(sniffed_length);
  return {};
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

bool varies_on_encoding(const Answer& answer) {
  std::string_view rest = answer.field("Vary");
  while (!rest.empty()) {
    auto comma = rest.find(',');
    auto token = trim(rest.substr(0, comma));
    if (token == "*" || boost::beast::iequals(token, "Accept-Encoding")) return true;
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return false;
}

// A kept body in memory or in a file without a name takes the same room (the file's in the page
// cache).
std::size_t held_bytes(const Answer& answer) {
  return static_cast<std::size_t>(answer.body_length().value_or(0));
}

int window_bits(std::string_view encoding) {
  return encoding == "gzip" ? gzip_window_bits : raw_deflate_window_bits;
}

int streamed_window_bits(std::string_view encoding) {
  return encoding == "gzip" ? 16 + streamed_zlib_window_bits : -streamed_zlib_window_bits;
}

// The level of `encoding`'s encoder: the highest for a body made once and kept, else the one
// the server was given for zlib or the fast brotli quality.
int level_for(std::string_view encoding, bool kept, int zlib_level) {
  if (encoding == "br") return kept ? kept_brotli_quality : per_request_brotli_quality;
  return kept ? kept_zlib_level : zlib_level;
}

std::optional<std::string> encoded_bytes(std::string_view data, std::string_view encoding,
                                         int level) {
  if (encoding == "br") return brotli_compressed(data, level);
  return deflate_bytes(data, window_bits(encoding), level);
}

std::shared_ptr<BodyStream> encoding_stream(std::shared_ptr<BodyStream> source,
                                            std::string_view encoding, int zlib_level) {
  if (encoding == "br") {
    return std::make_shared<BrotliStream>(std::move(source), streamed_brotli_quality);
  }
  return std::make_shared<DeflatingStream>(std::move(source), streamed_window_bits(encoding),
                                           zlib_level);
}

// The bytes of a body in memory or in a file, read whole; nothing when the file cannot be read.
std::optional<std::string> body_bytes(const Answer& answer) {
  if (const auto& bytes = answer.bytes()) return *bytes;
  if (const auto& file = answer.file()) return file->read_whole();
  return std::nullopt;
}

// `encoded` with `compressed` as its body: a kept one from kept_as_file_size on in a file
// without a name, anything else in memory.
Answer with_encoded_body(Answer encoded, std::string compressed, bool kept) {
  encoded.clear_body();
  if (kept && compressed.size() >= kept_as_file_size)
    encoded.set_body(OpenFile::holding(compressed));
  if (!encoded.file()) encoded.set_body(std::make_shared<const std::string>(std::move(compressed)));
  return encoded;
}

// The encoders that kept answers share: what they made, and the thread that makes the smallest
// forms.
struct KeptForms {
  std::shared_ptr<CompressedCache> cache;
  std::shared_ptr<BackgroundEncoder> encoder;
};

// The bytes of the regular file at `path` while it is still the version `identity` names;
// nothing when it changed, went, or cannot be read now.
std::optional<std::string> unchanged_file(const std::filesystem::path& path,
                                          const FileIdentity& identity) {
  auto file = OpenFile::open_unchanged(path, identity);
  if (!file) return std::nullopt;
  return file->read_whole();
}

// What the job that makes a kept answer's smallest form needs, and nothing more: the body's
// bytes when they are in memory anyway, else where its file lies and which version it was, so
// that a waiting job holds no descriptor and no copy.
struct Refinement {
  std::string key;
  std::string encoding;
  std::shared_ptr<const std::string> bytes;
  std::optional<std::filesystem::path> source;
  FileIdentity identity;
  Answer head;  // the stand-in without its body
  std::uint64_t stand_in_size = 0;
};

void refine(const Refinement& job, CompressedCache& cache) {
  std::optional<std::string> plain;
  if (job.bytes) {
    plain = *job.bytes;
  } else if (job.source) {
    plain = unchanged_file(*job.source, job.identity);
  }
  // A file that changed meanwhile has a new key, whose requests ask for its own form.
  if (!plain) return;
  auto smallest = encoded_bytes(*plain, job.encoding, level_for(job.encoding, true, 0));
  plain.reset();
  Answer head = job.head;
  head.provisional = false;
  // A tiny body can come out a byte larger at the highest level; the stand-in then stays.
  if (!smallest || smallest->size() >= job.stand_in_size) {
    if (auto stand_in = cache.find(job.key, job.encoding)) {
      stand_in->provisional = false;
      cache.replace(job.key, job.encoding, std::move(*stand_in));
    }
    return;
  }
  cache.replace_with_form(job.key, job.encoding, std::move(head), std::move(*smallest));
}

// Has the smallest form of `plain` in `encoding` made in the background to take the place of
// `stand_in`, its provisional form. Asked again while the job waits or runs, or when the queue
// is full, it does nothing: the next request for the stand-in asks again.
void refine_later(const Answer& plain, const Answer& stand_in, std::string_view encoding,
                  const KeptForms& forms) {
  Refinement job;
  job.key = plain.constant_key;
  job.encoding = std::string(encoding);
  job.bytes = plain.bytes();
  job.source = plain.source;
  job.identity = plain.source_identity;
  job.head = stand_in;
  job.head.clear_body();
  job.stand_in_size = stand_in.body_length().value_or(0);
  auto id = cache_id(job.key, encoding);
  forms.encoder->submit(std::move(id),
                        [job = std::move(job), cache = forms.cache] { refine(job, *cache); });
}

// Whether the background can make the smallest form of `plain`: from bytes it holds or from a
// file it can open again. A body of neither kind keeps its fast form.
bool refinable(const Answer& plain) {
  return plain.bytes() || (plain.file() && plain.source);
}

// The encodings a request takes: the best for a body encoded whole, and the one for a body
// encoded while it is sent.
struct Encodings {
  std::string_view whole;
  std::string_view streamed;
};

// The answer with its body in `encoding`; as it was when the encoder fails or the body's type
// does not shrink.
Answer encode(Answer answer, Encodings encodings, int zlib_level, const KeptForms& forms) {
  // A body the site gives already encoded (a compressed copy kept beside a file) is sent as
  // it is.
  if (answer.has_field("Content-Encoding")) return answer;
  bool body = status_has_body(answer.status) && answer.has_body();
  std::string sniffed;
  if (body && !answer.has_field("Content-Type")) sniffed = sniff_content_type(first_bytes(answer));
  if (!shrinks_when_compressed(sniffed.empty() ? answer.field("Content-Type") : sniffed)) {
    return answer;
  }
  bool whole = answer.bytes() ||
               (answer.file() && answer.file()->identity().size <= whole_compression_limit);
  std::string_view encoding = body && !whole ? encodings.streamed : encodings.whole;
  bool kept = !answer.constant_key.empty();
  if (body && kept && whole) {
    if (auto found = forms.cache->find(answer.constant_key, encoding)) {
      if (found->provisional) refine_later(answer, *found, encoding, forms);
      return *found;
    }
  }
  Answer encoded = answer;
  if (!sniffed.empty()) encoded.add_field("Content-Type", sniffed);
  encoded.add_field("Content-Encoding", encoding);
  encoded.length.reset();
  encoded.ranges = false;  // a part of an encoded body is no part of the file
  if (!body) return encoded;

  // The fast level first, also for a kept answer: its smallest form is made off this thread.
  int level = level_for(encoding, false, zlib_level);
  if (whole) {
    auto bytes = body_bytes(answer);
    if (!bytes) return answer;
    auto compressed = encoded_bytes(*bytes, encoding, level);
    if (!compressed) return answer;
    encoded = with_encoded_body(std::move(encoded), std::move(*compressed), kept);
    if (kept) {
      encoded.provisional = refinable(answer);
      // Only the thread whose stand-in is kept asks for the smallest form; threads that missed
      // at the same moment send their own.
      if (forms.cache->store_new(answer.constant_key, encoding, encoded) && encoded.provisional) {
        refine_later(answer, encoded, encoding, forms);
      }
    }
    return encoded;
  }
  // Too large to encode whole: encoded while sent, so at the fast level even when kept.
  StreamedBody source =
      answer.file() ? std::make_shared<FileReader>(answer.file()) : answer.stream();
  encoded.set_body(encoding_stream(std::move(source), encoding, zlib_level));
  return encoded;
}

}  // namespace

std::optional<std::string> gzip_compressed(std::string_view data, int level) {
  return deflate_bytes(data, gzip_window_bits, level);
}

std::optional<Answer> CompressedCache::find(std::string_view key, std::string_view encoding) {
  auto id = cache_id(key, encoding);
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
  put(key, encoding, *kept, When::absent);
  return kept;
}

bool CompressedCache::replace_with_form(std::string_view key, std::string_view encoding,
                                        Answer head, std::string form) {
  head.clear_body();
  if (store_ && head.source) {
    auto id = cache_id(key, encoding);
    auto source_id = cache_id(head.source->string(), encoding);
    if (auto stored = store_->keep(id, source_id, head, form)) {
      if (form.size() >= kept_as_file_size) return replace(key, encoding, std::move(*stored));
      head.set_body(std::make_shared<const std::string>(std::move(form)));
      return replace(key, encoding, std::move(head));
    }
  }
  return replace(key, encoding, with_encoded_body(std::move(head), std::move(form), true));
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
  if (bytes > capacity_) return false;
  auto id = cache_id(key, encoding);
  std::string source_id;
  if (answer.source) source_id = cache_id(answer.source->string(), encoding);
  std::lock_guard lock(mutex_);
  auto it = index_.find(id);
  if ((when == When::absent && it != index_.end()) ||
      (when == When::present && it == index_.end())) {
    return false;
  }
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
  if (descriptors_ + descriptor > descriptor_limit_) return false;
  size_ += bytes;
  descriptors_ += descriptor;
  entries_.push_back(Entry{id, source_id, std::move(answer)});
  if (!source_id.empty()) by_source_[source_id] = id;
  index_.emplace(std::move(id), std::prev(entries_.end()));
  return true;
}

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

std::string_view select_encoding(std::string_view accept_encoding) {
  // Every token named exactly is accepted alike, so the smallest encoding wins wherever the
  // client lists it: browsers name gzip first and br last.
  std::string_view chosen;
  while (true) {
    auto comma = accept_encoding.find(',');
    auto token = trim(accept_encoding.substr(0, comma));
    if (token == "br") return "br";
    if (chosen.empty() && (token == "gzip" || token == "deflate")) {
      chosen = token == "gzip" ? "gzip" : "deflate";
    }
    if (comma == std::string_view::npos) return chosen;
    accept_encoding.remove_prefix(comma + 1);
  }
}

std::string_view select_streamed_encoding(std::string_view accept_encoding) {
  bool brotli = false;
  while (true) {
    auto comma = accept_encoding.find(',');
    auto token = trim(accept_encoding.substr(0, comma));
    if (token == "gzip" || token == "deflate") return token == "gzip" ? "gzip" : "deflate";
    brotli = brotli || token == "br";
    if (comma == std::string_view::npos) return brotli ? "br" : "";
    accept_encoding.remove_prefix(comma + 1);
  }
}

Handler compress(Handler site, int level, std::shared_ptr<BackgroundEncoder> encoder,
                 std::shared_ptr<CompressedCache> cache) {
  if (level < Z_DEFAULT_COMPRESSION || level > Z_BEST_COMPRESSION) {
    throw std::invalid_argument("compression level " + std::to_string(level) +
                                " is outside -1 to 9");
  }
  if (!cache) {
    cache = std::make_shared<CompressedCache>(CompressedCache::default_capacity,
                                              std::make_shared<CompressedFormStore>());
  }
  KeptForms forms{std::move(cache),
                  encoder ? std::move(encoder) : std::make_shared<BackgroundEncoder>()};
  return [site = std::move(site), level, forms](const Request& request, const std::string& peer) {
    auto accepted = joined_field(request, http::field::accept_encoding);
    Encodings encodings{select_encoding(accepted), select_streamed_encoding(accepted)};
    Answer answer;
    if (encodings.whole.empty() || request.count(http::field::upgrade) > 0) {
      answer = site(request, peer);
    } else {
      Request plain = request;
      plain.erase(http::field::accept_encoding);
      answer = encode(site(plain, peer), encodings, level, forms);
    }
    if (!varies_on_encoding(answer)) answer.add_field("Vary", "Accept-Encoding");
    return answer;
  };
}

}  // namespace pwa::server

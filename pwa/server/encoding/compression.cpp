#include "pwa/server/encoding/compression.h"

#include <zlib.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "pwa/base/text.h"
#include "pwa/server/encoding/encoders.h"
#include "pwa/server/encoding/file_stream.h"
#include "pwa/server/encoding/refinement.h"
#include "pwa/server/http/content_type.h"

namespace pwa::server {

namespace {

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

// The bytes of a body in memory or in a file, read whole; nothing when the file cannot be read.
std::optional<std::string> body_bytes(const Answer& answer) {
  if (const auto& bytes = answer.bytes()) return *bytes;
  if (const auto& file = answer.file()) return file->read_whole();
  return std::nullopt;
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
  int level = level_for(encoding, BodyUse::per_request, zlib_level);
  if (whole) {
    auto bytes = body_bytes(answer);
    if (!bytes) return answer;
    auto compressed = encoded_bytes(*bytes, encoding, level);
    if (!compressed) return answer;
    encoded = with_encoded_body(std::move(encoded), std::move(*compressed),
                                kept ? BodyUse::kept : BodyUse::per_request);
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
  StreamedBody source = answer.file() ? file_stream(answer.file()) : answer.stream();
  encoded.set_body(encoding_stream(std::move(source), encoding, zlib_level));
  return encoded;
}

}  // namespace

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

#include "pwa/server/encoding/refinement.h"

#include <filesystem>
#include <optional>
#include <string>

#include "pwa/server/encoding/encoders.h"

namespace pwa::server {

namespace {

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
  auto smallest = encoded_bytes(*plain, job.encoding, level_for(job.encoding, BodyUse::kept, 0));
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

}  // namespace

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
  auto id = compressed_form_id(job.key, encoding);
  forms.encoder->submit(std::move(id),
                        [job = std::move(job), cache = forms.cache] { refine(job, *cache); });
}

// Whether the background can make the smallest form of `plain`: from bytes it holds or from a
// file it can open again. A body of neither kind keeps its fast form.
bool refinable(const Answer& plain) {
  return plain.bytes() || (plain.file() && plain.source);
}

}  // namespace pwa::server

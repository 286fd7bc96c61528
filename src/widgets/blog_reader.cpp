/*
 * Shows the chosen post and keeps its text in local storage as a fallback. After mounting and
 * after each update, keep looks at the post's status: a loaded post is written, and a failed one
 * is replaced by the stored text, put into the state store as loaded.
 */
#include "src/widgets/blog_reader.h"

#include "pwa/storage.h"
#include "src/widgets/block.h"

namespace orbelune {

using pwa::Context;
using pwa::Node;
using pwa::read_local_bytes;
using pwa::write_local_bytes;

blogReader newBlogReader() {
  return {};
}

std::string storedPostKey(const std::string& src) {
  return "blogpost:" + src;
}

blogReader& blogReader::Src(std::string src) {
  Isrc = std::move(src);
  return *this;
}

blogReader& blogReader::Post(htmlContent post) {
  Ipost = std::move(post);
  return *this;
}

void blogReader::keep(Context& context) {
  if (Isrc.empty()) return;
  if (Ipost.Status == loaded && Ipost.Data != kept) {
    // Set before the write, so a write that fails is logged once and not repeated for the same
    // text at each update.
    kept = Ipost.Data;
    if (auto written = write_local_bytes(context, storedPostKey(Isrc), Ipost.Data); !written) {
      context.log_error(written.error());
    }
    return;
  }
  if (Ipost.Status != loadingErr) return;
  std::optional<std::string> stored;
  if (auto read = read_local_bytes(context, storedPostKey(Isrc), stored); !read) {
    return context.log_error(read.error());
  }
  // With no stored copy, the failed state stands.
  if (!stored) return;
  // Remembered first, so that the restored text is not written back when it returns as a loaded
  // post.
  kept = *stored;
  // Through the state store, so the box shows it like any fragment that has loaded.
  context.set_state(htmlState(Isrc), htmlContent{loaded, std::nullopt, std::move(*stored)});
}

Node blogReader::render() {
  return newHTMLBlock().Class("right").Class("contentblock").Src(Isrc);
}

}  // namespace orbelune

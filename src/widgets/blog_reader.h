#pragma once

// The blog's reader: the chosen post in a content box, as any fragment is shown. Every post
// read is kept in local storage, wherever its address points, and shown from there when it
// cannot be fetched again (the network gone, its host down).

#include <string>

#include "pwa/component.h"
#include "pwa/context.h"
#include "src/data/fragments.h"

namespace orbelune {

class blogReader final : public pwa::ComponentOf<blogReader> {
 public:
  std::string Isrc;
  // The post's fragment as the blog page last saw it in the state store.
  htmlContent Ipost;

  static auto configuration() { return pwa::fields(&blogReader::Isrc, &blogReader::Ipost); }

  blogReader& Src(std::string src);
  blogReader& Post(htmlContent post);
  void on_mount(pwa::Context& context) override { keep(context); }
  void on_update(pwa::Context& context) override { keep(context); }
  pwa::Node render() override;

 private:
  void keep(pwa::Context& context);
  std::string kept;  // the text last stored or restored, not to be written again
};

blogReader newBlogReader();

// Where a post read before is kept.
std::string storedPostKey(const std::string& src);

}  // namespace orbelune

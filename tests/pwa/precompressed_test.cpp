// The forms written beside a static folder's files for a file server to send as they are:
// beside each file that gains from them, reading back as the file, and made anew each run.

#include "pwa/server/encoding/precompressed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/decompressed.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using pwa::server::precompress_folder;
using test_support::read_file;
using test_support::write_file;

std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

TEST(PrecompressFolder, WritesBothFormsBesideEveryFileThatGainsFromThem) {
  test_support::TempFolder folder{"orbelune-precompress-test"};
  std::string style;
  for (int i = 0; i < 200; ++i) style += ".block" + std::to_string(i) + " { color: #140a1e; }\n";
  const std::set<std::string> text = {"app.wasm",         "app-runtime.js",
                                      "static/style.css", "blocks/pages/home.html",
                                      "sitemap.xml",      "robots.txt"};
  for (const auto& name : text) write_file(folder / name, name + "\n" + style);
  write_file(folder / "static/picture.png", "\x89PNG\r\n\x1A\n pixels");
  write_file(folder / "static/sound.mp3", "ID3 music");

  ASSERT_EQ(precompress_folder(folder.path()), "");
  std::set<std::string> expected = {"static/picture.png", "static/sound.mp3"};
  for (const auto& name : text) {
    expected.insert({name, name + ".gz", name + ".br"});
    auto content = read_file(folder / name);
    EXPECT_EQ(test_support::inflate_bytes(read_file(folder / (name + ".gz")), 16 + 15), content)
        << name;
    EXPECT_EQ(test_support::brotli_decompressed(read_file(folder / (name + ".br"))), content)
        << name;
  }
  EXPECT_EQ(files_in(folder.path()), expected) << "images and audio are compressed already";

  // A changed file gets new forms: an old one would be sent in its place.
  write_file(folder / "static/style.css", "body { margin: 0; }\n");
  ASSERT_EQ(precompress_folder(folder.path()), "");
  EXPECT_EQ(test_support::brotli_decompressed(read_file(folder / "static/style.css.br")),
            "body { margin: 0; }\n");
  EXPECT_EQ(files_in(folder.path()), expected);
}

TEST(PrecompressFolder, NamesAFolderItCannotRead) {
  test_support::TempFolder folder{"orbelune-precompress-test"};
  auto error = precompress_folder(folder / "missing");
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace

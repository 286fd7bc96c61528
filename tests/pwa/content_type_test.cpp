// Media types by file extension and by the first bytes of a body.

#include "pwa/server/http/content_type.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using pwa::server::content_type_for_path;
using pwa::server::sniff_content_type;
using namespace std::string_literals;

// The rows fix three rules. Case is ignored, so "/web/STYLE.CSS" gives the CSS type. What counts
// is the ending after the last dot of the last path segment: "a/b.c/logo.Png" is a PNG and
// "dir.d/README" has no extension. An unknown, missing or empty extension gives an empty string,
// not a default type.
TEST(ContentTypeForPath, NamesKnownExtensionsWithoutCase) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"index.html", "text/html; charset=utf-8"},
      {"/web/STYLE.CSS", "text/css; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},
      {"web/app.wasm", "application/wasm"},
      {"data.json", "application/json"},
      {"manifest.webmanifest", "application/manifest+json"},
      {"a/b.c/logo.Png", "image/png"},
      {"x.gif", "image/gif"},
      {"x.jpg", "image/jpeg"},
      {"x.JPEG", "image/jpeg"},
      {"x.webp", "image/webp"},
      {"x.svg", "image/svg+xml"},
      {"favicon.ico", "image/x-icon"},
      {"robots.txt", "text/plain; charset=utf-8"},
      {"sitemap.xml", "text/xml; charset=utf-8"},
      {"song.mp3", "audio/mpeg"},
      {"song.opus", "audio/ogg"},
      {"song.ogg", "audio/ogg"},
      {"song.m4a", "audio/mp4"},
      {"font.woff2", "font/woff2"},
      {"font.woff", "font/woff"},
      {"font.ttf", "font/ttf"},
      {"archive.tar.unknown", ""},
      {"README", ""},
      {"dir.d/README", ""},
      {"trailing.", ""},
      {"", ""},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the path printed
  // with it tells which row failed.
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for_path(path), type) << path;
}

TEST(SniffContentType, RecognisesSignatures) {
  // Bodies that hold zero bytes carry the `s` suffix. Without it the string would be built from a
  // C string and end at the first zero: the wasm row would become an empty body and be taken for
  // plain text. The "<pre>" row guards against matching "<p" as a bare prefix, and the two RIFF
  // rows share their first bytes and differ in the word after the length.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"<!DOCTYPE html><html></html>", "text/html; charset=utf-8"},
      {" \t\r\n<HtMl>", "text/html; charset=utf-8"},
      {"<p>para</p>", "text/html; charset=utf-8"},
      {"<br>", "text/html; charset=utf-8"},
      {"<a href=x>", "text/html; charset=utf-8"},
      {"<!-- note -->", "text/html; charset=utf-8"},
      {"<!---->", "text/plain; charset=utf-8"},  // "<!--" must be followed by space or '>'
      {"<html", "text/plain; charset=utf-8"},    // nothing ends the tag
      {"<pre>code</pre>", "text/plain; charset=utf-8"},
      {"<?xml version=\"1.0\"?><a/>", "text/xml; charset=utf-8"},
      {"%PDF-1.7", "application/pdf"},
      {"%!PS-Adobe-3.0", "application/postscript"},
      {"\xFE\xFF\x00h"s, "text/plain; charset=utf-16be"},
      {"\xFF\xFE h\x00"s, "text/plain; charset=utf-16le"},
      {"\xEF\xBB\xBFtext", "text/plain; charset=utf-8"},
      {"GIF87a....", "image/gif"},
      {"GIF89a....", "image/gif"},
      {"\x89PNG\r\n\x1A\n\x00\x00"s, "image/png"},
      {"\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"RIFF\x10\x00\x00\x00WAVEfmt "s, "audio/wave"},
      {"\0asm\1\0\0\0"s, "application/wasm"},
      {"OggS\x00\x02"s, "application/ogg"},
      {"ID3\x04\x00"s, "audio/mpeg"},
      {"\x1F\x8B\x08\x00"s, "application/x-gzip"},
      {"PK\x03\x04\x14\x00"s, "application/zip"},
      {"wOFF\x00\x01"s, "font/woff"},
      {"wOF2\x00\x01"s, "font/woff2"},
      {"\x00\x00\x01\x00\x01\x00"s, "image/x-icon"},
      {"\0\0\0\030ftypisom\0\0\2\0isommp41"s, "video/mp4"},
      {"\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm"s, "video/webm"},
      {"", "text/plain; charset=utf-8"},
      {"plain words\twith\r\nlines\x0C and \x1B escapes", "text/plain; charset=utf-8"},
      {"text with a \x01 byte", "application/octet-stream"},
      {"\x00\x00\x00\x00"s, "application/octet-stream"},
  };
  for (const auto& [data, type] : cases) {
    // PrintToString escapes unprintable bytes, so a failing binary row can still be read in the
    // log.
    EXPECT_EQ(sniff_content_type(data), type) << testing::PrintToString(data);
  }
}

TEST(SniffContentType, LooksOnlyAtTheFirst512Bytes) {
  // The pair of checks pins the limit from both sides. After 512 letters the \x01 sits at index
  // 512, just outside, and the body stays text; after 511 letters it sits at index 511, the last
  // byte looked at, and turns the body into binary.
  std::string text(512, 'a');
  EXPECT_EQ(sniff_content_type(text + '\x01'), "text/plain; charset=utf-8");
  EXPECT_EQ(sniff_content_type(std::string(511, 'a') + '\x01'), "application/octet-stream");
}

}  // namespace

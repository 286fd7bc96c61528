#include "pwa/server/http/content_type.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "pwa/base/text.h"

namespace pwa::server {

namespace {

struct Extension {
  std::string_view extension;
  std::string_view type;
};

constexpr Extension extensions[] = {
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".png", "image/png"},
    {".gif", "image/gif"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".webp", "image/webp"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},
    {".xml", "text/xml; charset=utf-8"},
    {".pdf", "application/pdf"},
    {".mp3", "audio/mpeg"},
    {".opus", "audio/ogg"},
    {".ogg", "audio/ogg"},
    {".m4a", "audio/mp4"},
    {".wav", "audio/wav"},
    {".flac", "audio/flac"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
    {".avif", "image/avif"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".zip", "application/zip"},
    {".gz", "application/gzip"},
};

// Types whose bytes are packed already: compressing them again costs CPU and memory per
// answer and saves nothing, or adds a few bytes.
constexpr std::string_view packed_types[] = {
    "font/woff",
    "font/woff2",
    "application/zip",
    "application/gzip",
    "application/x-gzip",
    "application/x-rar-compressed",
    "application/x-7z-compressed",
    "application/x-bzip2",
    "application/x-xz",
    "application/zstd",
    "application/pdf",
    "application/ogg",
};

// Pictures that are stored unpacked, or as text.
constexpr std::string_view unpacked_images[] = {"image/svg+xml", "image/x-icon", "image/bmp"};

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_without_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Browsers sniff at most this much, and a server has no more when it decides.
constexpr std::size_t sniff_length = 512;

bool is_whitespace(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// A tag name matches without case when the byte after it ends the tag.
bool html_signature(std::string_view data, std::string_view signature) {
  if (data.size() < signature.size() + 1) return false;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    char c = data[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != signature[i]) return false;
  }
  char end = data[signature.size()];
  return end == ' ' || end == '>';
}

// `pattern` and `mask` have the same length; a data byte matches when (byte & mask) == pattern.
struct Masked {
  std::string_view pattern;
  std::string_view mask;
  std::string_view type;
};

using namespace std::string_view_literals;

// In the order browsers try them; no two can match the same bytes.
constexpr Masked masked_signatures[] = {
    {"%PDF-"sv, "\xFF\xFF\xFF\xFF\xFF"sv, "application/pdf"},
    {"%!PS-Adobe-"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "application/postscript"},
    {"\xFE\xFF"sv, "\xFF\xFF"sv, "text/plain; charset=utf-16be"},
    {"\xFF\xFE"sv, "\xFF\xFF"sv, "text/plain; charset=utf-16le"},
    {"\xEF\xBB\xBF"sv, "\xFF\xFF\xFF"sv, "text/plain; charset=utf-8"},
    {"\x00\x00\x01\x00"sv, "\xFF\xFF\xFF\xFF"sv, "image/x-icon"},
    {"\x00\x00\x02\x00"sv, "\xFF\xFF\xFF\xFF"sv, "image/x-icon"},
    {"BM"sv, "\xFF\xFF"sv, "image/bmp"},
    {"GIF87a"sv, "\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/gif"},
    {"GIF89a"sv, "\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/gif"},
    {"RIFF\x00\x00\x00\x00WEBPVP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
     "image/webp"},
    {"\x89PNG\r\n\x1A\n"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/png"},
    {"\xFF\xD8\xFF"sv, "\xFF\xFF\xFF"sv, "image/jpeg"},
    {"FORM\0\0\0\0AIFF"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "audio/aiff"},
    {"ID3"sv, "\xFF\xFF\xFF"sv, "audio/mpeg"},
    {"OggS\x00"sv, "\xFF\xFF\xFF\xFF\xFF"sv, "application/ogg"},
    {"MThd\x00\x00\x00\x06"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "audio/midi"},
    {"RIFF\0\0\0\0AVI "sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "video/avi"},
    {"RIFF\x00\x00\x00\x00WAVE"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     "audio/wave"},
    {"\x00\x01\x00\x00"sv, "\xFF\xFF\xFF\xFF"sv, "font/ttf"},
    {"OTTO"sv, "\xFF\xFF\xFF\xFF"sv, "font/otf"},
    {"ttcf"sv, "\xFF\xFF\xFF\xFF"sv, "font/collection"},
    {"wOFF"sv, "\xFF\xFF\xFF\xFF"sv, "font/woff"},
    {"wOF2"sv, "\xFF\xFF\xFF\xFF"sv, "font/woff2"},
    {"\x1F\x8B\x08"sv, "\xFF\xFF\xFF"sv, "application/x-gzip"},
};

constexpr Masked archive_signatures[] = {
    {"PK\x03\x04"sv, "\xFF\xFF\xFF\xFF"sv, "application/zip"},
    {"Rar!\x1A\x07\x00"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "application/x-rar-compressed"},
    {"Rar!\x1A\x07\x01\x00"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv,
     "application/x-rar-compressed"},
    {"\0asm"sv, "\xFF\xFF\xFF\xFF"sv, "application/wasm"},
};

bool matches(std::string_view data, const Masked& signature) {
  if (data.size() < signature.pattern.size()) return false;
  for (std::size_t i = 0; i < signature.pattern.size(); ++i) {
    auto byte = static_cast<unsigned char>(data[i]) & static_cast<unsigned char>(signature.mask[i]);
    if (byte != static_cast<unsigned char>(signature.pattern[i])) return false;
  }
  return true;
}

std::uint32_t big_endian32(std::string_view data) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(data[i]);
  return value;
}

// An ISO media file whose "ftyp" box names an MP4 brand.
bool is_mp4(std::string_view data) {
  if (data.size() < 12) return false;
  std::uint32_t box_size = big_endian32(data);
  if (box_size > data.size() || box_size % 4 != 0 || box_size < 12) return false;
  if (data.substr(4, 4) != "ftyp") return false;
  for (std::size_t i = 8; i + 3 <= box_size; i += 4) {
    if (i == 12) continue;  // the minor version, not a brand
    if (data.substr(i, 3) == "mp4") return true;
  }
  return false;
}

// The length of the EBML variable-size integer that starts at `data[index]`.
std::size_t vint_length(std::string_view data, std::size_t index) {
  unsigned mask = 0x80;
  std::size_t length = 1;
  while (length < 8 && index + length < data.size()) {
    if (static_cast<unsigned char>(data[index]) & mask) break;
    mask >>= 1;
    ++length;
  }
  return length;
}

// An EBML document whose DocType element, near the start, says "webm".
bool is_webm(std::string_view data) {
  if (!data.starts_with("\x1A\x45\xDF\xA3"sv)) return false;
  for (std::size_t i = 4; i + 1 < data.size() && i < 38; ++i) {
    if (data[i] != '\x42' || data[i + 1] != '\x82') continue;
    std::size_t value = i + 2;
    if (value >= data.size()) return false;
    value += vint_length(data, value);
    return data.substr(value < data.size() ? value : data.size()).starts_with("webm");
  }
  return false;
}

bool is_binary(unsigned char c) {
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

bool starts_without_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_without_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool shrinks_when_compressed(std::string_view content_type) {
  auto type = trim(content_type.substr(0, content_type.find(';')));
  if (starts_without_case(type, "audio/") || starts_without_case(type, "video/")) return false;
  if (starts_without_case(type, "image/")) {
    for (auto unpacked : unpacked_images) {
      if (equal_without_case(type, unpacked)) return true;
    }
    return false;
  }
  for (auto packed : packed_types) {
    if (equal_without_case(type, packed)) return false;
  }
  return true;
}

std::string_view content_type_for_path(std::string_view path) {
  auto slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return "";
  std::string_view extension = name.substr(dot);
  for (const auto& known : extensions) {
    if (equal_without_case(extension, known.extension)) return known.type;
  }
  return "";
}

std::string_view sniff_content_type(std::string_view data) {
  data = data.substr(0, sniff_length);

  std::string_view text = data;
  while (!text.empty() && is_whitespace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  static constexpr std::string_view html_tags[] = {
      "<!DOCTYPE HTML", "<HTML", "<HEAD",  "<SCRIPT", "<IFRAME", "<H1",   "<DIV", "<FONT",
      "<TABLE",         "<A",    "<STYLE", "<TITLE",  "<B",      "<BODY", "<BR",  "<P",
      "<!--",
  };
  for (auto tag : html_tags) {
    if (html_signature(text, tag)) return "text/html; charset=utf-8";
  }
  if (text.starts_with("<?xml")) return "text/xml; charset=utf-8";

  for (const auto& signature : masked_signatures) {
    if (matches(data, signature)) return signature.type;
  }
  if (is_mp4(data)) return "video/mp4";
  if (is_webm(data)) return "video/webm";
  for (const auto& signature : archive_signatures) {
    if (matches(data, signature)) return signature.type;
  }

  for (unsigned char c : data) {
    if (is_binary(c)) return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}

}  // namespace pwa::server

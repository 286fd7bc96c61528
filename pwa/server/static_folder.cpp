#include "pwa/server/static_folder.h"

#include <fstream>

#include "pwa/server/content_type.h"

namespace pwa::server {

std::optional<std::filesystem::path> safe_relative_path(std::string_view decoded) {
  if (decoded.empty()) return std::nullopt;
  if (decoded.find('\\') != std::string_view::npos) return std::nullopt;
  if (decoded.find('\0') != std::string_view::npos) return std::nullopt;
  std::filesystem::path path;
  std::size_t start = 0;
  while (start <= decoded.size()) {
    auto end = decoded.find('/', start);
    if (end == std::string_view::npos) end = decoded.size();
    auto segment = decoded.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    path /= std::string(segment);
    start = end + 1;
  }
  return path;
}

std::optional<StaticFile> StaticFolder::read(std::string_view decoded) const {
  auto relative = safe_relative_path(decoded);
  if (!relative) return std::nullopt;
  auto path = root_ / *relative;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  auto modified = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;

  StaticFile file;
  file.content_type = std::string(content_type_for_path(relative->string()));
  file.cache_key = "file:" + relative->string() + ":" + std::to_string(size) + ":" +
                   std::to_string(modified.time_since_epoch().count());
  {
    std::lock_guard lock(mutex_);
    if (auto kept = kept_.find(file.cache_key); kept != kept_.end()) {
      file.content = *kept->second;
      return file;
    }
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  file.content.resize(size);
  in.read(file.content.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;

  std::lock_guard lock(mutex_);
  if (kept_bytes_ + size <= kept_bytes_limit) {
    kept_[file.cache_key] = std::make_shared<const std::string>(file.content);
    kept_bytes_ += size;
  }
  return file;
}

}  // namespace pwa::server

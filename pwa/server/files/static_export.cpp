#include "pwa/server/files/static_export.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "pwa/base/result.h"
#include "pwa/server/encoding/precompressed.h"
#include "pwa/server/files/folder_mirror.h"
#include "pwa/server/files/site_address_files.h"

namespace pwa::server {

namespace fs = std::filesystem;

namespace {

constexpr auto directory_mode = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;

std::string failure(std::string_view operation, const fs::path& path, const std::error_code& ec) {
  std::string text(operation);
  text += ' ';
  text += path.string();
  text += ": ";
  text += ec.message();
  return text;
}

// The path as a relative one with its empty and "." segments dropped ("/" gives ""), or
// nothing for a path that could reach outside the output folder.
std::optional<fs::path> relative_path(std::string_view path) {
  if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path relative;
  std::string_view rest = path;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    auto segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (segment == "..") return std::nullopt;
    if (segment.empty() || segment == ".") continue;
    relative /= segment;
  }
  return relative;
}

fs::path file_name(fs::path relative) {
  if (relative.empty()) return "index.html";
  if (relative.filename().string().find('.') == std::string::npos) relative += ".html";
  return relative;
}

// Makes `path` and any missing parent with mode 0755; folders that exist are left as they are.
std::string make_directories(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "";
  if (path.has_parent_path() && path.parent_path() != path) {
    if (auto error = make_directories(path.parent_path()); !error.empty()) return error;
  }
  bool created = fs::create_directory(path, ec);
  if (ec) return failure("mkdir", path, ec);
  if (!created) return "";  // made meanwhile by someone else, whose mode stands
  fs::permissions(path, directory_mode, fs::perm_options::replace, ec);
  if (ec) return failure("chmod", path, ec);
  return "";
}

// The file and, beside it, its compressed forms for file servers that send those as they are.
// They are rewritten with the file every time: a sibling left from an older copy would be
// served in place of the new file.
std::string write_with_siblings(const fs::path& path, std::string_view content) {
  return replace_with_forms(path, content, FormsWanted::always);
}

std::string remove_with_siblings(const fs::path& path) {
  for (const auto* suffix : {".gz", ".br", ""}) {
    auto sibling = path;
    sibling += suffix;
    std::error_code ec;
    fs::remove(sibling, ec);
    if (ec) return failure("remove", sibling, ec);
  }
  return "";
}

}  // namespace

std::string generate_static_site(const Handler& site, std::string_view directory,
                                 const std::vector<std::string>& paths,
                                 std::string_view public_url) {
  StaticCopy copy;
  copy.paths = paths;
  return generate_static_site(site, directory, copy, public_url);
}

std::string generate_static_site(const Handler& site, std::string_view directory,
                                 const StaticCopy& copy, std::string_view public_url) {
  auto address = public_address(public_url);
  if (!address) return "export: " + address.error();
  fs::path root(directory.empty() ? std::string_view(".") : directory);
  if (auto error = make_directories(root); !error.empty()) return error;

  std::vector<std::string_view> order;
  std::optional<fs::path> last;
  for (const auto& path : copy.paths) {
    if (path != copy.written_last) order.push_back(path);
  }
  if (std::find(copy.paths.begin(), copy.paths.end(), copy.written_last) != copy.paths.end()) {
    order.push_back(copy.written_last);
    last = relative_path(copy.written_last);
    if (!last)
      return "export " + copy.written_last + ": the path must be absolute and free of \"..\"";
    if (auto error = remove_with_siblings(root / file_name(*last)); !error.empty()) return error;
  }

  std::set<std::string_view> done;
  for (std::string_view view : order) {
    std::string path(view);
    if (!done.insert(view).second) continue;
    auto relative = relative_path(path);
    if (!relative) return "export " + path + ": the path must be absolute and free of \"..\"";

    // The static folder as it is served, or only its place for the host to fill.
    if (*relative == "web") {
      if (auto error = make_directories(root / "web"); !error.empty()) return error;
      if (copy.static_folder) {
        if (auto error = mirror_folder(*copy.static_folder, root / "web"); !error.empty()) {
          return error;
        }
      }
      continue;
    }

    Request request{http::verb::get, address->origin + path, 11};
    request.set(http::field::host, address->host);
    Answer response;
    try {
      response = site(request, {});
    } catch (const std::exception& e) {
      return "export " + path + ": " + e.what();
    }

    auto file = root / file_name(*relative);
    if (auto error = make_directories(file.parent_path()); !error.empty()) return error;
    if (auto error = write_with_siblings(file, response.body()); !error.empty()) return error;
  }
  return "";
}

}  // namespace pwa::server

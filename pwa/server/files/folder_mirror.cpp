#include "pwa/server/files/folder_mirror.h"

#include <cstdint>
#include <map>
#include <set>
#include <system_error>

#include "pwa/server/encoding/compression.h"
#include "pwa/server/encoding/precompressed.h"
#include "pwa/server/http/whole_file.h"

namespace pwa::server {

namespace fs = std::filesystem;

namespace {

// Larger files get no forms: a file server compresses them while it sends them, as the site's
// own server does, rather than every start spending minutes on their smallest forms.
constexpr std::uint64_t largest_with_forms = whole_compression_limit;

std::string failure(std::string_view operation, const fs::path& path, const std::error_code& ec) {
  return std::string(operation) + " " + path.string() + ": " + ec.message();
}

// The name without its form's suffix, or "" when it has none.
std::string form_of(const std::string& name) {
  for (std::string_view suffix : precompressed_suffixes) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      return name.substr(0, name.size() - suffix.size());
    }
  }
  return "";
}

// Whether the forms beside `path` were written after it, the order replace_with_forms keeps,
// or are absent when the file gains nothing from them.
bool forms_current(const fs::path& path, bool wanted) {
  std::error_code ec;
  auto written = fs::last_write_time(path, ec);
  if (ec) return false;
  for (const auto* suffix : precompressed_suffixes) {
    auto sibling = path;
    sibling += suffix;
    auto form_written = fs::last_write_time(sibling, ec);
    if (wanted ? ec || form_written < written : !ec) return false;
  }
  return true;
}

bool wants_forms(const std::string& relative, std::uint64_t size) {
  return size <= largest_with_forms && worth_precompressing(fs::path(relative).filename().string());
}

std::string make_parents(const fs::path& file) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return failure("mkdir", file.parent_path(), ec);
  return "";
}

}  // namespace

std::string mirror_folder(const StaticFolder& folder, const fs::path& target) {
  std::error_code ec;
  for (const auto& root : folder.roots()) {
    if (fs::equivalent(root, target, ec)) {
      return "copy " + root.string() + ": the copy would overwrite the folder itself";
    }
  }

  std::set<std::string> names;
  auto files = folder.list();
  for (const auto& file : files) names.insert(file.relative);
  std::map<std::string, bool> kept;  // name -> whether it has forms
  for (const auto& file : files) {
    if (auto base = form_of(file.relative); !base.empty() && names.contains(base)) continue;
    auto bytes = read_whole_file(file.path);
    if (!bytes) return failure("read", file.path, std::make_error_code(std::errc::io_error));
    auto copy = target / file.relative;
    bool wanted = wants_forms(file.relative, bytes->size());
    kept.emplace(file.relative, wanted);
    std::error_code size_ec;
    bool same_size = fs::file_size(copy, size_ec) == bytes->size() && !size_ec;
    auto present = same_size ? read_whole_file(copy) : std::nullopt;
    if (present && *present == *bytes && forms_current(copy, wanted)) continue;
    present.reset();
    if (auto error = make_parents(copy); !error.empty()) return error;
    if (auto error =
            replace_with_forms(copy, *bytes, wanted ? FormsWanted::always : FormsWanted::none);
        !error.empty()) {
      return error;
    }
  }

  // What the folder no longer holds, forms of files that want none included.
  std::vector<fs::path> stale;
  fs::recursive_directory_iterator it(target, ec);
  for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code status_ec;
    if (!it->is_regular_file(status_ec)) continue;
    auto relative = it->path().lexically_relative(target).string();
    if (kept.contains(relative)) continue;
    auto base = kept.find(form_of(relative));
    if (base != kept.end() && base->second) continue;
    stale.push_back(it->path());
  }
  if (ec) return failure("read", target, ec);
  for (const auto& path : stale) {
    fs::remove(path, ec);
    if (ec) return failure("remove", path, ec);
  }
  return "";
}

}  // namespace pwa::server

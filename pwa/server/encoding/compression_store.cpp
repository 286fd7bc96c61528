/*
 * Writes each form to a numbered file in a folder of its own and tracks the files in a list
 * ordered by age, with indexes by id and by source that change together under the mutex. keep
 * reserves a name under the lock, writes and opens the file without it, then locks again to evict
 * and register. find copies what it needs under the lock and opens the file afterwards. Listed
 * heads have no body, so a kept form holds no descriptor until it is handed out.
 */
#include "pwa/server/encoding/compression_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

namespace pwa::server {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view folder_prefix = "pwa-forms-";

// A folder of this store's kind whose process has ended and that belongs to this user: a
// process killed before it could remove its own leaves it behind.
bool is_left_over(const fs::directory_entry& entry) {
  auto name = entry.path().filename().string();
  if (!name.starts_with(folder_prefix)) return false;
  std::string_view rest = std::string_view(name).substr(folder_prefix.size());
  pid_t pid = 0;
  // Parsing stops at the first character that is no digit, so "4711-Ab3xYz" gives 4711. A name
  // without a positive number there, or with this process's own pid, is left alone.
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  if (error != std::errc() || end == rest.data() || pid <= 0 || pid == ::getpid()) return false;
  struct stat status {};
  // lstat does not follow links, so a symbolic link with such a name fails the directory test even
  // when it points to a directory.
  if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::geteuid()) {
    return false;
  }
  // Signal 0 delivers nothing and only tests for the process. ESRCH means none has this pid; EPERM
  // would mean one runs under another user, so its folder stays.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void remove_left_over_folders(const fs::path& temporary) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(temporary, error)) {
    if (is_left_over(entry)) fs::remove_all(entry.path(), error);
  }
}

bool write_new_file(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // write may take only part of the bytes, so the view shrinks by what was taken until it is
  // empty.
  while (!bytes.empty()) {
    auto wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  // close can report a late write error, so it counts towards success. After a partial write the
  // && skips it, and the next line closes the descriptor instead.
  bool whole = bytes.empty() && ::close(fd) == 0;
  if (!bytes.empty()) ::close(fd);
  if (!whole) ::unlink(path.c_str());
  return whole;
}

}  // namespace

CompressedFormStore::~CompressedFormStore() {
  std::error_code error;
  if (!folder_.empty()) fs::remove_all(folder_, error);
}

// The caller holds mutex_. A failure is remembered, so later calls return at once without scanning
// the temporary folder again.
bool CompressedFormStore::make_folder() {
  if (!folder_.empty()) return true;
  if (folder_refused_) return false;
  std::error_code error;
  auto temporary = fs::temp_directory_path(error);
  if (!error) {
    remove_left_over_folders(temporary);
    // mkdtemp makes it readable by this user alone.
    std::string pattern =
        (temporary / (std::string(folder_prefix) + std::to_string(::getpid()) + "-XXXXXX"))
            .string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
  }
  folder_refused_ = folder_.empty();
  return !folder_refused_;
}

std::optional<Answer> CompressedFormStore::keep(const std::string& id, const std::string& source_id,
                                                Answer head, std::string_view bytes) {
  if (bytes.size() > capacity_) return std::nullopt;
  fs::path folder;
  std::string name;
  {
    std::lock_guard lock(mutex_);
    if (!make_folder()) return std::nullopt;
    folder = folder_;
    // The number is used up even when the write fails, so concurrent calls never share a file
    // name.
    name = std::to_string(++names_given_);
  }
  // Written outside the lock: a large form takes a while, and finds go on meanwhile.
  if (!write_new_file(folder / name, bytes)) return std::nullopt;
  auto file = OpenFile::open_inside(folder, name);
  std::lock_guard lock(mutex_);
  if (!file) {
    ::unlink((folder / name).c_str());
    return std::nullopt;
  }
  head.clear_body();
  if (auto same = index_.find(id); same != index_.end()) remove(same->second);
  if (auto older = by_source_.find(source_id); !source_id.empty() && older != by_source_.end()) {
    remove(index_.at(older->second));
  }
  while (size_ + bytes.size() > capacity_ && !stored_.empty()) remove(stored_.begin());
  // The form is no larger than the capacity, so the loop above has made enough room, at the latest
  // by emptying the list.
  size_ += bytes.size();
  stored_.push_back(Stored{id, source_id, name, bytes.size(), head});
  index_.emplace(id, std::prev(stored_.end()));
  if (!source_id.empty()) by_source_[source_id] = id;
  // The body is set only after head was copied into the list, so the open file belongs to the
  // returned answer alone.
  head.set_body(std::move(file));
  return head;
}

std::optional<Answer> CompressedFormStore::find(const std::string& id) const {
  fs::path folder;
  std::string name;
  Answer answer;
  std::uint64_t size = 0;
  {
    std::lock_guard lock(mutex_);
    auto it = index_.find(id);
    if (it == index_.end()) return std::nullopt;
    folder = folder_;
    name = it->second->name;
    size = it->second->size;
    answer = it->second->head;
  }
  // Removed meanwhile, it is not found; names are never given twice, so it is never another.
  auto file = OpenFile::open_inside(folder, name);
  // A file whose length differs from the recorded one counts as not found.
  if (!file || file->identity().size != size) return std::nullopt;
  answer.set_body(std::move(file));
  return answer;
}

std::uint64_t CompressedFormStore::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

fs::path CompressedFormStore::folder() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

void CompressedFormStore::remove(std::list<Stored>::iterator stored) {
  // Answers that have the form open still send it whole: the kernel frees it with their
  // descriptors.
  ::unlink((folder_ / stored->name).c_str());
  size_ -= stored->size;
  if (!stored->source_id.empty()) {
    if (auto it = by_source_.find(stored->source_id);
        it != by_source_.end() && it->second == stored->id) {
      by_source_.erase(it);
    }
  }
  // The id is read from the list node, so the index entry must go before the node does.
  index_.erase(stored->id);
  stored_.erase(stored);
}

}  // namespace pwa::server

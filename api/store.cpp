#include "api/store.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>

#include "pwa/hex.h"

namespace api {

namespace {

constexpr std::int64_t nanos_per_second = 1000000000;

// Times are kept as nanoseconds since 1970 in UTC, which covers the years 1678 to 2261.
pwa::Result<std::int64_t> to_nanoseconds(const pwa::Timestamp& time) {
  constexpr auto max_seconds = std::numeric_limits<std::int64_t>::max() / nanos_per_second - 1;
  if (time.unix_seconds > max_seconds || time.unix_seconds < -max_seconds) {
    return pwa::Error{"time out of the storable range (years 1678 to 2261)"};
  }
  return time.unix_seconds * nanos_per_second + time.nanoseconds;
}

pwa::Timestamp from_nanoseconds(std::int64_t ns) {
  pwa::Timestamp time;
  time.unix_seconds = ns / nanos_per_second;
  std::int64_t rest = ns % nanos_per_second;
  if (rest < 0) {
    rest += nanos_per_second;
    time.unix_seconds -= 1;
  }
  time.nanoseconds = static_cast<std::int32_t>(rest);
  time.offset_seconds = 0;
  return time;
}

std::int64_t now_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// 32 lowercase hex digits from the system's cryptographic generator: unguessable, so an id
// says nothing about other comments.
pwa::Result<std::string> random_id() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return pwa::Error{"no random bytes for an id"};
  return pwa::hex_lower(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// Undoes a transaction that its code leaves early.
class Transaction {
 public:
  explicit Transaction(Database& db) : db_(db) {}
  ~Transaction() {
    if (open_) db_.execute("ROLLBACK");
  }
  // IMMEDIATE takes the write lock at once, so a read made inside can't be overtaken by
  // another process's write before this one commits.
  pwa::Result<bool> begin() {
    auto begun = db_.execute("BEGIN IMMEDIATE");
    open_ = begun.ok();
    return begun;
  }
  pwa::Result<bool> commit() {
    auto done = db_.execute("COMMIT");
    if (done) open_ = false;
    return done;
  }

 private:
  Database& db_;
  bool open_ = false;
};

}  // namespace

pwa::Result<std::unique_ptr<Store>> Store::open(const std::string& path, OpenMode mode) {
  auto db = Database::open(path, mode);
  if (!db) return pwa::Error{db.error()};
  std::unique_ptr<Store> store(new Store(std::move(*db)));
  if (auto prepared = store->prepare_schema(); !prepared) {
    return pwa::Error{"open " + path + ": " + prepared.error()};
  }
  return store;
}

Store::~Store() {
  close();
}

pwa::Result<bool> Store::prepare_schema() {
  // Another process opening the same file may hold a lock for a moment.
  sqlite3_busy_timeout(db_.handle(), 5000);
  auto mode = Statement::prepare(db_, "PRAGMA journal_mode=WAL");
  if (!mode) return pwa::Error{mode.error()};
  auto row = mode->step();
  if (!row) return pwa::Error{row.error()};
  if (!*row || mode->text(0) != "wal") {
    return pwa::Error{"sqlite: the file can't be switched to write-ahead logging"};
  }
  for (const char* sql : {"PRAGMA synchronous=FULL",
                          "CREATE TABLE IF NOT EXISTS comments("
                          "id TEXT PRIMARY KEY, name TEXT NOT NULL, website TEXT NOT NULL, "
                          "email TEXT NOT NULL, message TEXT NOT NULL, time_ns INTEGER NOT NULL)",
                          "CREATE INDEX IF NOT EXISTS comments_by_time ON comments(time_ns)",
                          "CREATE TABLE IF NOT EXISTS posts("
                          "id TEXT PRIMARY KEY, title TEXT NOT NULL, author TEXT NOT NULL, "
                          "path TEXT NOT NULL, time_ns INTEGER NOT NULL)"}) {
    if (auto done = db_.execute(sql); !done) return done;
  }
  return true;
}

pwa::Result<std::int64_t> Store::data_version() {
  auto statement = Statement::prepare(db_, "PRAGMA data_version");
  if (!statement) return pwa::Error{statement.error()};
  auto row = statement->step();
  if (!row) return pwa::Error{row.error()};
  if (!*row) return pwa::Error{"sqlite: no data version"};
  return statement->integer(0);
}

pwa::Result<std::shared_ptr<const CommentList>> Store::comments() {
  std::lock_guard lock(mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  // data_version moves whenever another connection (another process) has committed, which is
  // the only way the list can change besides this store's own writes, which drop the cache.
  auto version = data_version();
  if (!version) return pwa::Error{version.error()};
  if (cached_ && *version == cached_version_) return cached_;
  auto comments = read_comments(0);
  if (!comments) return pwa::Error{comments.error()};
  auto list = make_comment_list(*comments);
  if (!list) return pwa::Error{list.error()};
  cached_ = std::make_shared<const CommentList>(std::move(*list));
  cached_version_ = *version;
  return cached_;
}

pwa::Result<std::vector<Comment>> Store::newest_comments(std::size_t limit) {
  std::lock_guard lock(mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  return read_comments(limit);
}

pwa::Result<std::vector<Comment>> Store::read_comments(std::size_t limit) {
  // LIMIT -1 is SQLite's "no limit".
  auto statement =
      Statement::prepare(db_,
                         "SELECT id, name, website, email, message, time_ns FROM comments "
                         "ORDER BY time_ns DESC, rowid DESC LIMIT ?1");
  if (!statement) return pwa::Error{statement.error()};
  auto most = limit == 0 ? std::int64_t{-1} : static_cast<std::int64_t>(limit);
  if (auto bound = statement->bind(1, most); !bound) return pwa::Error{bound.error()};
  std::vector<Comment> comments;
  while (true) {
    auto row = statement->step();
    if (!row) return pwa::Error{row.error()};
    if (!*row) break;
    Comment& comment = comments.emplace_back();
    comment.ID = statement->text(0);
    comment.Name = statement->text(1);
    comment.Website = statement->text(2);
    comment.Email = statement->text(3);
    comment.Message = statement->text(4);
    comment.PostDate = from_nanoseconds(statement->integer(5));
  }
  return comments;
}

pwa::Result<bool> Store::delete_comments(const std::vector<std::string>& ids) {
  std::lock_guard lock(mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  Transaction transaction(db_);
  if (auto begun = transaction.begin(); !begun) return pwa::Error{begun.error()};
  std::string missing;
  std::set<std::string> seen;
  for (const auto& id : ids) {
    // An id given twice is still one comment, found the first time.
    if (!seen.insert(id).second) continue;
    auto statement = Statement::prepare(db_, "DELETE FROM comments WHERE id = ?1");
    if (!statement) return pwa::Error{statement.error()};
    if (auto bound = statement->bind(1, id); !bound) return pwa::Error{bound.error()};
    if (auto done = statement->step(); !done) return pwa::Error{done.error()};
    if (db_.changes() == 0) missing += (missing.empty() ? "" : ", ") + id;
  }
  if (!missing.empty()) return pwa::Error{"no comment has the id " + missing};
  if (auto committed = transaction.commit(); !committed) return pwa::Error{committed.error()};
  cached_.reset();
  return true;
}

pwa::Result<Comment> Store::add_comment(const Comment& comment) {
  std::lock_guard lock(mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  auto id = random_id();
  if (!id) return pwa::Error{id.error()};
  // Never at or before the last one stored here, so that this process's comments keep the
  // order they were posted in even when the clock is set back.
  std::int64_t time_ns = std::max(now_nanoseconds(), last_time_ns_ + 1);

  auto statement =
      Statement::prepare(db_,
                         "INSERT INTO comments(id, name, website, email, message, time_ns) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!statement) return pwa::Error{statement.error()};
  for (const auto& bound : {statement->bind(1, *id), statement->bind(2, comment.Name),
                            statement->bind(3, comment.Website), statement->bind(4, comment.Email),
                            statement->bind(5, comment.Message), statement->bind(6, time_ns)}) {
    if (!bound) return pwa::Error{bound.error()};
  }
  if (auto done = statement->step(); !done) return pwa::Error{done.error()};
  last_time_ns_ = time_ns;
  cached_.reset();

  Comment stored = comment;
  stored.ID = *id;
  stored.PostDate = from_nanoseconds(time_ns);
  return stored;
}

pwa::Result<std::string> Store::posts_json() {
  std::lock_guard lock(mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  auto statement = Statement::prepare(
      db_, "SELECT id, title, author, path, time_ns FROM posts ORDER BY time_ns DESC, rowid DESC");
  if (!statement) return pwa::Error{statement.error()};
  std::string json = "[";
  while (true) {
    auto row = statement->step();
    if (!row) return pwa::Error{row.error()};
    if (!*row) break;
    BlogPost post{statement->text(0), statement->text(1), statement->text(2), statement->text(3),
                  from_nanoseconds(statement->integer(4))};
    auto encoded = encode_blogpost(post);
    if (!encoded) return pwa::Error{encoded.error()};
    if (json.size() > 1) json += ',';
    json += *encoded;
  }
  return json + "]";
}

pwa::Result<std::size_t> Store::seed_posts(const std::vector<BlogPost>& posts) {
  std::lock_guard lock(mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  Transaction transaction(db_);
  if (auto begun = transaction.begin(); !begun) return pwa::Error{begun.error()};

  auto count = Statement::prepare(db_, "SELECT count(*) FROM posts");
  if (!count) return pwa::Error{count.error()};
  auto row = count->step();
  if (!row) return pwa::Error{row.error()};
  if (*row && count->integer(0) > 0) return std::size_t{0};

  for (const auto& post : posts) {
    std::string id = post.ID;
    if (id.empty()) {
      auto made = random_id();
      if (!made) return pwa::Error{made.error()};
      id = std::move(*made);
    }
    if (auto inserted = insert_post(post, id); !inserted) {
      return pwa::Error{"post \"" + post.Title + "\": " + inserted.error()};
    }
  }
  if (auto committed = transaction.commit(); !committed) return pwa::Error{committed.error()};
  return posts.size();
}

pwa::Result<bool> Store::insert_post(const BlogPost& post, const std::string& id) {
  auto time_ns = to_nanoseconds(post.PostDate);
  if (!time_ns) return pwa::Error{time_ns.error()};
  auto insert = Statement::prepare(
      db_, "INSERT INTO posts(id, title, author, path, time_ns) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!insert) return pwa::Error{insert.error()};
  for (const auto& bound :
       {insert->bind(1, id), insert->bind(2, post.Title), insert->bind(3, post.Author),
        insert->bind(4, post.Path), insert->bind(5, *time_ns)}) {
    if (!bound) return pwa::Error{bound.error()};
  }
  if (auto done = insert->step(); !done) return pwa::Error{done.error()};
  return true;
}

pwa::Result<BlogPost> Store::add_post(const BlogPost& post) {
  std::lock_guard lock(mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  auto id = random_id();
  if (!id) return pwa::Error{id.error()};
  if (auto inserted = insert_post(post, *id); !inserted) return pwa::Error{inserted.error()};
  BlogPost stored = post;
  stored.ID = *id;
  return stored;
}

pwa::Result<bool> Store::delete_post(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  auto statement = Statement::prepare(db_, "DELETE FROM posts WHERE id = ?1");
  if (!statement) return pwa::Error{statement.error()};
  if (auto bound = statement->bind(1, id); !bound) return pwa::Error{bound.error()};
  if (auto done = statement->step(); !done) return pwa::Error{done.error()};
  return db_.changes() > 0;
}

pwa::Result<bool> Store::backup_to(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  return db_.backup_to(path);
}

std::string Store::close() {
  std::lock_guard lock(mutex_);
  if (closed_) return "";
  closed_ = true;
  cached_.reset();
  return db_.close();
}

}  // namespace api

#include "api/store.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <set>

#include "api/schema.h"
#include "api/transaction.h"
#include "pwa/base/hex.h"

namespace api {

using orbelune::entity::BlogPost;
using orbelune::entity::Comment;
using orbelune::entity::encode_blogpost;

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

enum class Journal { write_ahead, as_it_is };

// Another process opening the same file may hold a lock for a moment.
void wait_for_locks(Database& db) {
  sqlite3_busy_timeout(db.handle(), 5000);
}

pwa::Result<bool> prepare(Database& db, Journal journal) {
  wait_for_locks(db);
  if (journal == Journal::write_ahead) {
    auto mode = Statement::prepare(db, "PRAGMA journal_mode=WAL");
    if (!mode) return pwa::Error{mode.error()};
    auto row = mode->step();
    if (!row) return pwa::Error{row.error()};
    if (!*row || mode->text(0) != "wal") {
      return pwa::Error{"sqlite: the file can't be switched to write-ahead logging"};
    }
  }
  return db.execute("PRAGMA synchronous=FULL");
}

pwa::Result<std::int64_t> data_version(const Database& db) {
  auto statement = Statement::prepare(db, "PRAGMA data_version");
  if (!statement) return pwa::Error{statement.error()};
  auto row = statement->step();
  if (!row) return pwa::Error{row.error()};
  if (!*row) return pwa::Error{"sqlite: no data version"};
  return statement->integer(0);
}

// A LIKE pattern that finds `text` anywhere, its own % and _ taken as they are (with ESCAPE
// '\'): the owner searches for what was typed, and "100%" must not find every comment.
std::string contains_pattern(std::string_view text) {
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

// The comments a search finds, with the visibility in ?1 (-1 for any) and the patterns in ?2
// to ?4. The text is fixed: every value reaches SQL bound.
constexpr const char* found_comments =
    "FROM comments WHERE (?1 < 0 OR held = ?1) AND name LIKE ?2 ESCAPE '\\' "
    "AND website LIKE ?3 ESCAPE '\\' AND message LIKE ?4 ESCAPE '\\'";

pwa::Result<bool> bind_search(Statement& statement, Visibility visibility,
                              const CommentSearch& search) {
  std::int64_t held = visibility == Visibility::any ? -1 : visibility == Visibility::held_only;
  for (const auto& bound :
       {statement.bind(1, held), statement.bind(2, contains_pattern(search.author)),
        statement.bind(3, contains_pattern(search.website)),
        statement.bind(4, contains_pattern(search.text))}) {
    if (!bound) return bound;
  }
  return true;
}

pwa::Result<std::vector<Comment>> read_comments(const Database& db, Visibility visibility,
                                                const CommentSearch& search, std::size_t limit) {
  // LIMIT -1 is SQLite's "no limit". One statement reads one snapshot of the file.
  auto statement =
      Statement::prepare(db, std::string("SELECT id, name, website, email, message, time_ns ") +
                                 found_comments + " ORDER BY time_ns DESC, rowid DESC LIMIT ?5");
  if (!statement) return pwa::Error{statement.error()};
  if (auto bound = bind_search(*statement, visibility, search); !bound) {
    return pwa::Error{bound.error()};
  }
  auto most = limit == 0 ? std::int64_t{-1} : static_cast<std::int64_t>(limit);
  if (auto bound = statement->bind(5, most); !bound) return pwa::Error{bound.error()};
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

pwa::Result<bool> insert_post(Database& db, const BlogPost& post, const std::string& id) {
  auto time_ns = to_nanoseconds(post.PostDate);
  if (!time_ns) return pwa::Error{time_ns.error()};
  auto insert = Statement::prepare(
      db, "INSERT INTO posts(id, title, author, path, time_ns) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!insert) return pwa::Error{insert.error()};
  for (const auto& bound :
       {insert->bind(1, id), insert->bind(2, post.Title), insert->bind(3, post.Author),
        insert->bind(4, post.Path), insert->bind(5, *time_ns)}) {
    if (!bound) return pwa::Error{bound.error()};
  }
  if (auto done = insert->step(); !done) return pwa::Error{done.error()};
  return true;
}

pwa::Result<bool> any_post(const Database& db) {
  auto statement = Statement::prepare(db, "SELECT EXISTS(SELECT 1 FROM posts)");
  if (!statement) return pwa::Error{statement.error()};
  auto row = statement->step();
  if (!row) return pwa::Error{row.error()};
  return *row && statement->integer(0) != 0;
}

// A file restored over the served one must be a whole one of the API's: any other SQLite file
// would pass the backup and leave the site with no comments and no posts.
pwa::Result<bool> check_api_database(const Database& db) {
  auto check = Statement::prepare(db, "PRAGMA quick_check");
  if (!check) return pwa::Error{check.error()};
  auto row = check->step();
  if (!row) return pwa::Error{row.error()};
  if (!*row || check->text(0) != "ok") return pwa::Error{"the file is damaged"};
  auto tables = Statement::prepare(
      db,
      "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('comments', 'posts')");
  if (!tables) return pwa::Error{tables.error()};
  row = tables->step();
  if (!row) return pwa::Error{row.error()};
  if (!*row || tables->integer(0) != 2) return pwa::Error{"not a database of orbelune-api"};
  return true;
}

}  // namespace

pwa::Result<std::unique_ptr<Store>> Store::open(const std::string& given_path, OpenMode mode) {
  // Absolute, so that its lines say where the file is and a look at it means the same file
  // whatever the working folder.
  std::error_code error;
  auto absolute = std::filesystem::absolute(given_path, error);
  const std::string path = error || given_path.empty() ? given_path : absolute.string();
  auto writer = Database::open(path, mode);
  if (!writer) return pwa::Error{writer.error()};
  // Right after the open, before anything is written: the file the connection has.
  auto opened = identity_of(path);
  if (!opened) return pwa::Error{"open " + path + ": " + opened.error()};
  // Before the switch to write-ahead logging, which rewrites the header of a file that has
  // another journal: a file this program refuses is left as it was, byte for byte.
  wait_for_locks(*writer);
  if (auto known = known_schema_version(*writer); !known) {
    return pwa::Error{"open " + path + ": " + known.error()};
  }
  if (auto prepared = prepare(*writer, Journal::write_ahead); !prepared) {
    return pwa::Error{"open " + path + ": " + prepared.error()};
  }
  auto migrated = migrate(*writer);
  if (!migrated) return pwa::Error{"open " + path + ": " + migrated.error()};
  auto reader = Database::open(path, OpenMode::existing_only);
  if (!reader) return pwa::Error{reader.error()};
  if (auto prepared = prepare(*reader, Journal::as_it_is); !prepared) {
    return pwa::Error{"open " + path + ": " + prepared.error()};
  }
  return std::unique_ptr<Store>(new Store(path, std::move(*writer), std::move(*reader), *opened,
                                          *migrated == Migration::created));
}

Store::~Store() {
  close();
}

pwa::Result<std::shared_ptr<const CommentList>> Store::comments() {
  notice_lost_file();
  std::unique_lock lock(read_mutex_, std::try_to_lock);
  if (!lock) {
    // The next list is being built, after a write or a change by another process: the last
    // one stays good until it is published.
    if (auto published = published_.load()) {
      return std::shared_ptr<const CommentList>(published, &published->list);
    }
    lock.lock();
  }
  return refresh();
}

pwa::Result<std::shared_ptr<const CommentList>> Store::refresh() {
  if (closed_) return pwa::Error{"the store is closed"};
  // data_version moves whenever another connection has committed: this store's writer or
  // another process. Read before the list, it can only be older than what the list shows,
  // which at worst builds the same list once more.
  auto version = data_version(reader_);
  if (!version) return pwa::Error{version.error()};
  auto published = published_.load();
  if (!published || published->version != *version) {
    auto comments = read_comments(reader_, Visibility::public_only, {}, 0);
    if (!comments) return pwa::Error{comments.error()};
    auto list = make_comment_list(*comments);
    if (!list) return pwa::Error{list.error()};
    published = std::make_shared<const Published>(Published{std::move(*list), *version});
    published_.store(published);
  }
  return std::shared_ptr<const CommentList>(published, &published->list);
}

void Store::refresh_after_write() {
  // Published before the write is answered, so that the writer's next read shows it. A process
  // that never served a list (an owner's command) has nobody to show it to. A failure here
  // is met again, and reported, by the next read.
  if (!published_.load()) return;
  std::lock_guard lock(read_mutex_);
  refresh();
}

pwa::Result<std::vector<Comment>> Store::find_comments(Visibility visibility,
                                                       const CommentSearch& search,
                                                       std::size_t limit) {
  std::lock_guard lock(write_mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  return read_comments(db_, visibility, search, limit);
}

pwa::Result<FoundCount> Store::count_comments(const CommentSearch& search) {
  std::lock_guard lock(write_mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  auto statement = Statement::prepare(
      db_, std::string("SELECT held, count(*) ") + found_comments + " GROUP BY held");
  if (!statement) return pwa::Error{statement.error()};
  if (auto bound = bind_search(*statement, Visibility::any, search); !bound) {
    return pwa::Error{bound.error()};
  }
  FoundCount found;
  while (true) {
    auto row = statement->step();
    if (!row) return pwa::Error{row.error()};
    if (!*row) break;
    auto count = static_cast<std::size_t>(statement->integer(1));
    (statement->integer(0) != 0 ? found.held_comments : found.public_comments) = count;
  }
  return found;
}

pwa::Result<std::size_t> Store::delete_found(const CommentSearch& search) {
  std::size_t deleted = 0;
  {
    std::lock_guard lock(write_mutex_);
    if (closed_) return pwa::Error{"the store is closed"};
    // One statement: the served list goes from before to after, never through a part.
    auto statement = Statement::prepare(db_, std::string("DELETE ") + found_comments);
    if (!statement) return pwa::Error{statement.error()};
    if (auto bound = bind_search(*statement, Visibility::any, search); !bound) {
      return pwa::Error{bound.error()};
    }
    if (auto done = statement->step(); !done) return pwa::Error{done.error()};
    deleted = static_cast<std::size_t>(db_.changes());
  }
  if (deleted > 0) refresh_after_write();
  return deleted;
}

pwa::Result<bool> Store::approve_comments(const std::vector<std::string>& ids) {
  return change_held(ids, "UPDATE comments SET held = 0 WHERE id = ?1 AND held = 1");
}

pwa::Result<bool> Store::reject_comments(const std::vector<std::string>& ids) {
  return change_held(ids, "DELETE FROM comments WHERE id = ?1 AND held = 1");
}

pwa::Result<bool> Store::change_held(const std::vector<std::string>& ids, const char* change) {
  {
    std::lock_guard lock(write_mutex_);
    if (closed_) return pwa::Error{"the store is closed"};
    Transaction transaction(db_);
    if (auto begun = transaction.begin(); !begun) return pwa::Error{begun.error()};
    std::string unknown, already_public;
    std::set<std::string> seen;
    for (const auto& id : ids) {
      if (!seen.insert(id).second) continue;
      auto statement = Statement::prepare(db_, change);
      if (!statement) return pwa::Error{statement.error()};
      if (auto bound = statement->bind(1, id); !bound) return pwa::Error{bound.error()};
      if (auto done = statement->step(); !done) return pwa::Error{done.error()};
      if (db_.changes() > 0) continue;
      // Told apart, since "public already" means the owner's work is done.
      auto exists = Statement::prepare(db_, "SELECT EXISTS(SELECT 1 FROM comments WHERE id = ?1)");
      if (!exists) return pwa::Error{exists.error()};
      if (auto bound = exists->bind(1, id); !bound) return pwa::Error{bound.error()};
      auto row = exists->step();
      if (!row) return pwa::Error{row.error()};
      std::string& list = *row && exists->integer(0) != 0 ? already_public : unknown;
      list += (list.empty() ? "" : ", ") + id;
    }
    std::string problems;
    if (!unknown.empty()) problems = "no comment has the id " + unknown;
    if (!already_public.empty()) {
      problems += (problems.empty() ? "" : "; ") + std::string("public already, not held: ") +
                  already_public;
    }
    if (!problems.empty()) return pwa::Error{problems};
    if (auto committed = transaction.commit(); !committed) return pwa::Error{committed.error()};
  }
  refresh_after_write();
  return true;
}

pwa::Result<bool> Store::delete_comments(const std::vector<std::string>& ids) {
  {
    std::lock_guard lock(write_mutex_);
    if (closed_) return pwa::Error{"the store is closed"};
    if (auto in_place = watch_.check(); !in_place) return pwa::Error{in_place.error()};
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
  }
  refresh_after_write();
  return true;
}

pwa::Result<Comment> Store::add_comment(const Comment& comment) {
  Comment stored = comment;
  {
    std::lock_guard lock(write_mutex_);
    if (closed_) return pwa::Error{"the store is closed"};
    if (auto in_place = watch_.check(); !in_place) return pwa::Error{in_place.error()};
    auto id = random_id();
    if (!id) return pwa::Error{id.error()};
    // Never at or before the last one stored here, so that this process's comments keep the
    // order they were posted in even when the clock is set back.
    std::int64_t time_ns = std::max(now_nanoseconds(), last_time_ns_ + 1);

    auto statement =
        Statement::prepare(db_,
                           "INSERT INTO comments(id, name, website, email, message, time_ns, "
                           "held) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!statement) return pwa::Error{statement.error()};
    std::int64_t held = moderation_ == Moderation::hold;
    for (const auto& bound :
         {statement->bind(1, *id), statement->bind(2, comment.Name),
          statement->bind(3, comment.Website), statement->bind(4, comment.Email),
          statement->bind(5, comment.Message), statement->bind(6, time_ns),
          statement->bind(7, held)}) {
      if (!bound) return pwa::Error{bound.error()};
    }
    if (auto done = statement->step(); !done) return pwa::Error{done.error()};
    last_time_ns_ = time_ns;
    stored.ID = *id;
    stored.PostDate = from_nanoseconds(time_ns);
  }
  refresh_after_write();
  return stored;
}

pwa::Result<std::vector<BlogPost>> Store::posts() {
  notice_lost_file();
  std::lock_guard lock(write_mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  auto statement = Statement::prepare(
      db_, "SELECT id, title, author, path, time_ns FROM posts ORDER BY time_ns DESC, rowid DESC");
  if (!statement) return pwa::Error{statement.error()};
  std::vector<BlogPost> posts;
  while (true) {
    auto row = statement->step();
    if (!row) return pwa::Error{row.error()};
    if (!*row) break;
    posts.push_back(BlogPost{statement->text(0), statement->text(1), statement->text(2),
                             statement->text(3), from_nanoseconds(statement->integer(4))});
  }
  return posts;
}

pwa::Result<std::string> Store::posts_json() {
  auto posts = this->posts();
  if (!posts) return pwa::Error{posts.error()};
  std::string json = "[";
  for (const auto& post : *posts) {
    auto encoded = encode_blogpost(post);
    if (!encoded) return pwa::Error{encoded.error()};
    if (json.size() > 1) json += ',';
    json += *encoded;
  }
  return json + "]";
}

pwa::Result<bool> Store::has_posts() {
  std::lock_guard lock(write_mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  return any_post(db_);
}

pwa::Result<std::size_t> Store::seed_posts(const std::vector<BlogPost>& posts) {
  std::lock_guard lock(write_mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  if (auto in_place = watch_.check(); !in_place) return pwa::Error{in_place.error()};
  Transaction transaction(db_);
  if (auto begun = transaction.begin(); !begun) return pwa::Error{begun.error()};
  auto any = any_post(db_);
  if (!any) return pwa::Error{any.error()};
  if (*any) return std::size_t{0};

  for (const auto& post : posts) {
    std::string id = post.ID;
    if (id.empty()) {
      auto made = random_id();
      if (!made) return pwa::Error{made.error()};
      id = std::move(*made);
    }
    if (auto inserted = insert_post(db_, post, id); !inserted) {
      return pwa::Error{"post \"" + post.Title + "\": " + inserted.error()};
    }
  }
  if (auto committed = transaction.commit(); !committed) return pwa::Error{committed.error()};
  return posts.size();
}

pwa::Result<BlogPost> Store::add_post(const BlogPost& post) {
  std::lock_guard lock(write_mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  if (auto in_place = watch_.check(); !in_place) return pwa::Error{in_place.error()};
  auto id = random_id();
  if (!id) return pwa::Error{id.error()};
  if (auto inserted = insert_post(db_, post, *id); !inserted) return pwa::Error{inserted.error()};
  BlogPost stored = post;
  stored.ID = *id;
  return stored;
}

pwa::Result<bool> Store::delete_post(const std::string& id) {
  std::lock_guard lock(write_mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  if (auto in_place = watch_.check(); !in_place) return pwa::Error{in_place.error()};
  auto statement = Statement::prepare(db_, "DELETE FROM posts WHERE id = ?1");
  if (!statement) return pwa::Error{statement.error()};
  if (auto bound = statement->bind(1, id); !bound) return pwa::Error{bound.error()};
  if (auto done = statement->step(); !done) return pwa::Error{done.error()};
  return db_.changes() > 0;
}

pwa::Result<bool> Store::backup_to(const std::string& path) {
  std::lock_guard lock(write_mutex_);
  if (closed_) return pwa::Error{"the store is closed"};
  return db_.backup_to(path);
}

pwa::Result<bool> Store::restore_from(const std::string& path) {
  std::error_code error;
  if (std::filesystem::equivalent(path, path_, error)) {
    return pwa::Error{"restore " + path + ": that is the database itself"};
  }
  auto fail = [&path](const std::string& text) {
    return pwa::Error{"restore " + path + ": " + text};
  };
  auto backup = Database::open(path, OpenMode::read_only);
  if (!backup) return fail(backup.error());
  // Checked and upgraded in a private copy, so that the backup is never written and the
  // served file changes once, to records this program can serve.
  auto copy = Database::open("", OpenMode::create_when_missing);
  if (!copy) return fail(copy.error());
  if (auto copied = backup->copy_to(*copy); !copied) return fail(copied.error());
  if (auto sound = check_api_database(*copy); !sound) return fail(sound.error());
  if (auto migrated = migrate(*copy); !migrated) return fail(migrated.error());
  {
    std::lock_guard lock(write_mutex_);
    if (closed_) return pwa::Error{"the store is closed"};
    if (auto in_place = watch_.check(); !in_place) return fail(in_place.error());
    if (auto restored = copy->copy_to(db_); !restored) return fail(restored.error());
  }
  refresh_after_write();
  return true;
}

std::string Store::close() {
  std::lock_guard write(write_mutex_);
  std::lock_guard read(read_mutex_);
  if (closed_) return "";
  closed_ = true;
  published_.store(nullptr);
  std::string reader_closed = reader_.close();
  std::string writer_closed = db_.close();
  return writer_closed.empty() ? reader_closed : writer_closed;
}

}  // namespace api

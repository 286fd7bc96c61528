#pragma once

// The API's records in one SQLite file: the guestbook's comments and the blog's posts. Several
// processes may share the file; each sees the others' comments on its next read.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/comment_list.h"
#include "api/comment_search.h"
#include "api/moderation.h"
#include "api/sqlite.h"
#include "api/store_file_watch.h"
#include "entity/blogpost.h"
#include "entity/comment.h"
#include "pwa/base/result.h"

namespace api {

// The public list, the comments held for approval, or both.
enum class Visibility { public_only, held_only, any };

// How many comments a search finds, by where they are.
struct FoundCount {
  std::size_t public_comments = 0;
  std::size_t held_comments = 0;
};

class Store {
 public:
  // Opens the file, creating it and its tables on first use and bringing an older file's
  // tables up to date (see schema.h). Every accepted write is on disk (WAL with full
  // synchronisation) before it is reported done. A file of a schema version this program
  // doesn't know is refused before anything is done to it.
  //
  // Every write first makes sure that the path still names the file opened here, and is
  // refused while it doesn't (see StoreFileWatch); reads go on from the opened file.
  static pwa::Result<std::unique_ptr<Store>> open(const std::string& path,
                                                  OpenMode mode = OpenMode::create_when_missing);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Whether opening made the tables in an empty file: a new database, not the one the owner
  // had.
  bool created() const { return created_; }
  // The file's absolute path (a relative one is taken from the working folder at the open).
  const std::string& path() const { return path_; }
  // Whether the path no longer names the opened file, as the last look found: writes are
  // refused, and that was logged once when it began.
  bool file_lost() const { return watch_.lost(); }

  // The served list. It never waits for a write: while the next list is being built, the one
  // published last is given.
  pwa::Result<std::shared_ptr<const CommentList>> comments();
  // Stores the comment under a new id and the time of posting, both of which it returns in the
  // stored record; the comment's own ID and PostDate are not used. Under Moderation::hold it
  // stays out of the served list until approved.
  pwa::Result<orbelune::entity::Comment> add_comment(const orbelune::entity::Comment& comment);
  void set_moderation(Moderation moderation) { moderation_ = moderation; }

  // The newest `limit` comments (all of them for 0) that `search` finds, newest first, as
  // records with their e-mail addresses.
  pwa::Result<std::vector<orbelune::entity::Comment>> find_comments(
      Visibility visibility, const CommentSearch& search = {}, std::size_t limit = 0);
  pwa::Result<FoundCount> count_comments(const CommentSearch& search);
  // Removes every comment, public or held, that `search` finds, in one transaction; returns
  // how many.
  pwa::Result<std::size_t> delete_found(const CommentSearch& search);
  // Removes the comments with these ids, or none of them when an id names no comment (the
  // error then lists those ids).
  pwa::Result<bool> delete_comments(const std::vector<std::string>& ids);
  // Makes these held comments public, or removes them; all or, when an id names no held
  // comment (none at all, or a public one), none of them.
  pwa::Result<bool> approve_comments(const std::vector<std::string>& ids);
  pwa::Result<bool> reject_comments(const std::vector<std::string>& ids);

  // The posts, newest first, as records and as the JSON array of encode_blogpost.
  pwa::Result<std::vector<orbelune::entity::BlogPost>> posts();
  pwa::Result<std::string> posts_json();
  pwa::Result<bool> has_posts();
  // Stores `posts` only when there are none yet, also against another process seeding at the
  // same moment; returns how many were stored.
  pwa::Result<std::size_t> seed_posts(const std::vector<orbelune::entity::BlogPost>& posts);

  // Stores a post under a new id, which it returns in the stored record.
  pwa::Result<orbelune::entity::BlogPost> add_post(const orbelune::entity::BlogPost& post);
  // False when no post has that id.
  pwa::Result<bool> delete_post(const std::string& id);

  // A consistent copy of the whole file in a new file (see Database::backup_to).
  pwa::Result<bool> backup_to(const std::string& path);
  // Replaces every record with those of the API database at `path` (a backup), brought to
  // this program's schema first; the file itself is only read. Programs serving this store's
  // file meanwhile go from the old records to the new ones between two answers.
  pwa::Result<bool> restore_from(const std::string& path);

  // Closes the file; the store can't be used afterwards. Returns the error text, "" when fine.
  std::string close();

 private:
  // The served list with the data version of the file it was read at.
  struct Published {
    CommentList list;
    std::int64_t version = 0;
  };

  Store(std::string path, Database writer, Database reader, FileIdentity opened, bool created)
      : path_(std::move(path)),
        watch_(path_, opened),
        created_(created),
        db_(std::move(writer)),
        reader_(std::move(reader)) {}
  // Looked at by reads too, so that a lost file is logged when it goes, not at the next post.
  void notice_lost_file() { static_cast<void>(watch_.check()); }
  pwa::Result<std::shared_ptr<const CommentList>> refresh();
  void refresh_after_write();
  // Runs `change` (an UPDATE or DELETE of held comments by ?1) on each id, in one transaction.
  pwa::Result<bool> change_held(const std::vector<std::string>& ids, const char* change);

  const std::string path_;
  StoreFileWatch watch_;
  const bool created_;
  // Writes, and the owner's reads, take turns on one connection.
  std::mutex write_mutex_;
  Database db_;
  // The served list is built on a connection of its own, which WAL lets read while the other
  // writes, by one thread at a time; readers that find it busy take the published list.
  std::mutex read_mutex_;
  Database reader_;
  std::atomic<std::shared_ptr<const Published>> published_;
  std::atomic<bool> closed_{false};
  std::atomic<Moderation> moderation_{Moderation::off};
  std::int64_t last_time_ns_ = 0;
};

}  // namespace api

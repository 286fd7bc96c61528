#pragma once

// The API's records in one SQLite file: the guestbook's comments and the blog's posts. Several
// processes may share the file; each sees the others' comments on its next read.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/comment_list.h"
#include "api/sqlite.h"
#include "entity/blogpost.h"
#include "entity/comment.h"
#include "pwa/result.h"

namespace api {

class Store {
 public:
  // Opens the file, creating it and its tables on first use. Every accepted write is on disk
  // (WAL with full synchronisation) before it is reported done.
  static pwa::Result<std::unique_ptr<Store>> open(const std::string& path,
                                                  OpenMode mode = OpenMode::create_when_missing);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  pwa::Result<std::shared_ptr<const CommentList>> comments();
  // Stores the comment under a new id and the time of posting, both of which it returns in the
  // stored record; the comment's own ID and PostDate are not used.
  pwa::Result<Comment> add_comment(const Comment& comment);

  // The newest `limit` comments (all of them for 0), newest first, as records.
  pwa::Result<std::vector<Comment>> newest_comments(std::size_t limit);
  // Removes the comments with these ids, or none of them when an id names no comment (the
  // error then lists those ids).
  pwa::Result<bool> delete_comments(const std::vector<std::string>& ids);

  // The posts as a JSON array of encode_blogpost, newest first.
  pwa::Result<std::string> posts_json();
  // Stores `posts` only when there are none yet, also against another process seeding at the
  // same moment; returns how many were stored.
  pwa::Result<std::size_t> seed_posts(const std::vector<BlogPost>& posts);

  // Stores a post under a new id, which it returns in the stored record.
  pwa::Result<BlogPost> add_post(const BlogPost& post);
  // False when no post has that id.
  pwa::Result<bool> delete_post(const std::string& id);

  // A consistent copy of the whole file in a new file (see Database::backup_to).
  pwa::Result<bool> backup_to(const std::string& path);

  // Closes the file; the store can't be used afterwards. Returns the error text, "" when fine.
  std::string close();

 private:
  explicit Store(Database db) : db_(std::move(db)) {}
  pwa::Result<bool> prepare_schema();
  pwa::Result<std::int64_t> data_version();
  pwa::Result<std::vector<Comment>> read_comments(std::size_t limit);
  pwa::Result<bool> insert_post(const BlogPost& post, const std::string& id);

  std::mutex mutex_;
  Database db_;
  bool closed_ = false;
  std::shared_ptr<const CommentList> cached_;
  std::int64_t cached_version_ = 0;
  std::int64_t last_time_ns_ = 0;
};

}  // namespace api

#include "api/owner_commands.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "api/comment_search.h"
#include "api/post_path.h"
#include "api/store.h"
#include "pwa/base/text.h"
#include "pwa/base/time.h"

namespace api {

using orbelune::entity::BlogPost;

namespace {

constexpr const char* usage = R"(Usage: orbelune-api [COMMAND [ARGUMENT...]]

Without a command, serves the site API (its settings: README.api.md, installed beside
the site's README.md in share/doc/orbelune; api/README.md in the source).
The commands work on the database named by ORBELUNE_API_DB, also while the API serves it:

  comments [SEARCH] [--limit N]
                            list the public comments, newest first: id, time, name,
                            e-mail and the first line of the message, separated by tabs
  pending [SEARCH] [--limit N]
                            list the comments held for approval, as comments does
  approve ID...             make these held comments public
  reject ID...              remove these held comments
  delete SEARCH [--yes]     tell how many comments, public or held, SEARCH finds; with
                            --yes, remove them all at once
  delete-comment ID...      remove these comments; if one of the ids names no comment,
                            none is removed
  posts                     list the blog posts, newest first: id, time, title, author
                            and path, separated by tabs
  add-post --title T --author A --path P [--time RFC3339]
                            add a blog post (its time is now unless given); prints its
                            id. P is a path of the site (/web/blocks/posts/x.html) or an
                            http(s) address
  delete-post ID            remove a blog post
  backup FILE               write a consistent copy of the database to the new FILE
  restore FILE              replace every comment and post with those of FILE, a backup
  --help                    show this text
  --version                 show the version of this build

SEARCH is one or more of --author TEXT, --website TEXT and --text TEXT (the message):
the comments whose field holds TEXT, in any case of ASCII letters, and all that are given.
)";

enum Status { done = 0, failed = 1, misused = 2 };

struct Streams {
  std::ostream& out;
  std::ostream& err;

  Status misuse(const std::string& text) const {
    err << "orbelune-api: " << text << "\nRun \"orbelune-api --help\" for the commands.\n";
    return misused;
  }
  Status failure(const std::string& text) const {
    err << "orbelune-api: " << text << "\n";
    return failed;
  }
};

// Visitors write these texts; shown raw, their control characters could rewrite the owner's
// terminal, and a tab or a line break would shift the columns.
std::string printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // C1 controls are U+0080 to U+009F, two bytes in UTF-8: C2 80 to C2 9F.
    bool c1 = byte == 0xC2 && i + 1 < text.size() &&
              static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
              static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (byte < 0x20 || byte == 0x7F || c1) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      if (c1) ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string_view first_line(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

pwa::Result<std::unique_ptr<Store>> open_store(const std::string& database) {
  // A mistyped path must not quietly make a new, empty database.
  auto store = Store::open(database, OpenMode::existing_only);
  if (!store) return pwa::Error{"no API database at " + database + " (" + store.error() + ")"};
  return store;
}

std::string comments_word(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " comment" : " comments");
}

// `comments` and `pending`: the same listing of the public list and of the held comments.
Status list_comments(std::string_view command, Visibility visibility,
                     const std::vector<std::string>& words, const std::string& database,
                     const Streams& io) {
  auto search = parse_search_options(words, SearchOptions::with_limit);
  if (!search) return io.misuse(std::string(command) + ": " + search.error());
  auto store = open_store(database);
  if (!store) return io.failure(store.error());
  auto comments = (*store)->find_comments(visibility, search->search, search->limit);
  if (!comments) return io.failure(comments.error());
  for (const auto& comment : *comments) {
    auto time = pwa::format_rfc3339(comment.PostDate);
    io.out << printable(comment.ID) << '\t' << (time ? *time : "?") << '\t'
           << printable(comment.Name) << '\t' << printable(comment.Email) << '\t'
           << printable(first_line(comment.Message)) << '\n';
  }
  return done;
}

Status delete_found(const std::vector<std::string>& words, const std::string& database,
                    const Streams& io) {
  auto search = parse_search_options(words, SearchOptions::with_confirmation);
  if (!search) return io.misuse("delete: " + search.error());
  // Without a search it would remove the whole guestbook; delete-comment names comments.
  if (search->search.author.empty() && search->search.website.empty() &&
      search->search.text.empty()) {
    return io.misuse("delete: name what to find with --author, --website or --text");
  }
  auto store = open_store(database);
  if (!store) return io.failure(store.error());
  if (!search->confirmed) {
    auto found = (*store)->count_comments(search->search);
    if (!found) return io.failure(found.error());
    io.out << comments_word(found->public_comments + found->held_comments) << " found ("
           << found->public_comments << " public, " << found->held_comments
           << " held); nothing was removed: add --yes to remove them\n";
    return done;
  }
  auto deleted = (*store)->delete_found(search->search);
  if (!deleted) return io.failure(deleted.error() + "; nothing was removed");
  io.out << "removed " << comments_word(*deleted) << '\n';
  return done;
}

Status delete_comments(const std::vector<std::string>& ids, const std::string& database,
                       const Streams& io) {
  if (ids.empty()) return io.misuse("delete-comment: name the ids of the comments to remove");
  auto store = open_store(database);
  if (!store) return io.failure(store.error());
  if (auto deleted = (*store)->delete_comments(ids); !deleted) {
    return io.failure(deleted.error() + "; nothing was removed");
  }
  io.out << "removed " << comments_word(ids.size()) << '\n';
  return done;
}

enum class Verdict { approve, reject };

Status judge(Verdict verdict, const std::vector<std::string>& ids, const std::string& database,
             const Streams& io) {
  const char* command = verdict == Verdict::approve ? "approve" : "reject";
  if (ids.empty()) return io.misuse(std::string(command) + ": name the ids of held comments");
  auto store = open_store(database);
  if (!store) return io.failure(store.error());
  auto judged = verdict == Verdict::approve ? (*store)->approve_comments(ids)
                                            : (*store)->reject_comments(ids);
  if (!judged) return io.failure(judged.error() + "; nothing was changed");
  std::set<std::string> distinct(ids.begin(), ids.end());
  io.out << (verdict == Verdict::approve ? "approved " : "rejected and removed ")
         << comments_word(distinct.size()) << '\n';
  return done;
}

Status add_post(const std::vector<std::string>& words, const std::string& database,
                const Streams& io) {
  std::map<std::string, std::string> options{
      {"--title", ""}, {"--author", ""}, {"--path", ""}, {"--time", ""}};
  std::map<std::string, bool> given;
  for (std::size_t i = 0; i < words.size(); i += 2) {
    auto option = options.find(words[i]);
    if (option == options.end()) {
      return io.misuse("add-post: unknown argument \"" + words[i] + "\"");
    }
    if (i + 1 == words.size()) return io.misuse("add-post: " + words[i] + " needs a value");
    if (given[words[i]]) return io.misuse("add-post: " + words[i] + " is given twice");
    given[words[i]] = true;
    option->second = words[i + 1];
  }
  for (const char* needed : {"--title", "--author", "--path"}) {
    // A title of blanks would be a line nobody can see or click in the post list.
    if (pwa::trim(options[needed], pwa::white_space).empty()) {
      return io.misuse(std::string("add-post: ") + needed + " is needed and can't be blank");
    }
  }
  if (auto path = check_post_path(options["--path"]); !path) {
    return io.misuse("add-post: --path \"" + options["--path"] + "\": " + path.error());
  }
  BlogPost post;
  post.Title = options["--title"];
  post.Author = options["--author"];
  post.Path = options["--path"];
  if (options["--time"].empty()) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    post.PostDate.unix_seconds = seconds.count();
    post.PostDate.nanoseconds = static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count());
  } else {
    auto time = pwa::parse_rfc3339(options["--time"]);
    if (!time) return io.misuse("add-post: --time: " + time.error());
    post.PostDate = *time;
  }
  auto store = open_store(database);
  if (!store) return io.failure(store.error());
  auto stored = (*store)->add_post(post);
  if (!stored) return io.failure(stored.error());
  io.out << stored->ID << '\n';
  return done;
}

Status list_posts(const std::vector<std::string>& words, const std::string& database,
                  const Streams& io) {
  if (!words.empty()) return io.misuse("posts: unknown argument \"" + words[0] + "\"");
  auto store = open_store(database);
  if (!store) return io.failure(store.error());
  auto posts = (*store)->posts();
  if (!posts) return io.failure(posts.error());
  for (const auto& post : *posts) {
    auto time = pwa::format_rfc3339(post.PostDate);
    io.out << printable(post.ID) << '\t' << (time ? *time : "?") << '\t' << printable(post.Title)
           << '\t' << printable(post.Author) << '\t' << printable(post.Path) << '\n';
  }
  return done;
}

Status delete_post(const std::vector<std::string>& words, const std::string& database,
                   const Streams& io) {
  if (words.size() != 1) return io.misuse("delete-post: name the id of one post");
  auto store = open_store(database);
  if (!store) return io.failure(store.error());
  auto deleted = (*store)->delete_post(words[0]);
  if (!deleted) return io.failure(deleted.error());
  if (!*deleted) return io.failure("no post has the id " + words[0]);
  io.out << "removed 1 post\n";
  return done;
}

Status backup(const std::vector<std::string>& words, const std::string& database,
              const Streams& io) {
  if (words.size() != 1) return io.misuse("backup: name one file to write the copy to");
  auto store = open_store(database);
  if (!store) return io.failure(store.error());
  if (auto copied = (*store)->backup_to(words[0]); !copied) return io.failure(copied.error());
  io.out << "copied " << database << " to " << words[0] << '\n';
  return done;
}

Status restore(const std::vector<std::string>& words, const std::string& database,
               const Streams& io) {
  if (words.size() != 1) return io.misuse("restore: name one backup file to restore");
  auto store = open_store(database);
  if (!store) return io.failure(store.error());
  if (auto restored = (*store)->restore_from(words[0]); !restored) {
    return io.failure(restored.error() + "; nothing was changed");
  }
  io.out << "restored " << database << " from " << words[0] << '\n';
  return done;
}

}  // namespace

int run_owner_command(const std::vector<std::string>& arguments, const std::string& database,
                      std::ostream& out, std::ostream& err) {
  Streams io{out, err};
  if (arguments.empty()) return io.misuse("no command");
  const std::string& command = arguments[0];
  std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  if (command == "--help" || command == "-h" || command == "help") {
    out << usage;
    return done;
  }
  if (command == "comments") {
    return list_comments(command, Visibility::public_only, rest, database, io);
  }
  if (command == "pending")
    return list_comments(command, Visibility::held_only, rest, database, io);
  if (command == "approve") return judge(Verdict::approve, rest, database, io);
  if (command == "reject") return judge(Verdict::reject, rest, database, io);
  if (command == "delete") return delete_found(rest, database, io);
  if (command == "delete-comment") return delete_comments(rest, database, io);
  if (command == "posts") return list_posts(rest, database, io);
  if (command == "add-post") return add_post(rest, database, io);
  if (command == "delete-post") return delete_post(rest, database, io);
  if (command == "backup") return backup(rest, database, io);
  if (command == "restore") return restore(rest, database, io);
  return io.misuse("unknown command \"" + command + "\"");
}

}  // namespace api

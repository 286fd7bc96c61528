#pragma once

// Every action the site posts on the framework's bus, and the tags they carry, by name: a poster
// and its handler use the same constant, never a literal each. The menu's two are its own,
// declared beside it, and listed here with the rest.

#include "ui/menu/menu_actions.h"

namespace orbelune::actions {

// Posted by the menu as its narrow overlay opens and closes; the page frame hides its main
// column for the first and shows it again for the second.
using ui::actions::right_hide;
using ui::actions::right_show;

// Posted by the blog's list when a post is chosen; the blog page shows the post at the path
// the tag holds.
inline constexpr const char* update_blogpost = "update-blogpost";
inline constexpr const char* blogpost_tag = "blogpost";

// Posted by every remote HTML document; the app's global handler fetches the fragment whose
// path the tag names. A name on the bus, not an address the server answers.
inline constexpr const char* get_html = "/html/get";
inline constexpr const char* path_tag = "path";

// Posted by the guestbook at mount and after each sent comment; it reloads its own list.
inline constexpr const char* guestbook_load_comments = "guestbook-loadcomments";

// Posted with a song's id as its value; the music player plays that song.
inline constexpr const char* switch_song = "switchSong";

}  // namespace orbelune::actions

#pragma once

// What the site and its API agree on, for both to include: the API's paths, the members of a
// comment and of an online check in their JSON form, and how long a comment's fields may be.

#include <cstddef>

namespace orbelune::api_contract {

// Paths under the API's base address.
inline constexpr const char* comment_path = "/comment";  // GET: the list; POST: a new comment
inline constexpr const char* comment_digest_path = "/commenthash";  // GET: the list's digest
inline constexpr const char* blogpost_path = "/blogpost";           // GET: the post list
inline constexpr const char* check_online_path = "/checkonline";    // POST: an online check

// A comment's members.
namespace comment_field {
inline constexpr const char* id = "id";
inline constexpr const char* name = "name";
inline constexpr const char* website = "website";
inline constexpr const char* email = "email";
inline constexpr const char* message = "message";
inline constexpr const char* time = "time";
}  // namespace comment_field

// An online check asks with {"url": address} and is answered with {"status": online}.
inline constexpr const char* check_online_url_field = "url";
inline constexpr const char* check_online_status_field = "status";

// Limits in bytes of UTF-8. The guestbook form holds a comment to the first two before it sends
// it; the API holds it to all four.
inline constexpr std::size_t max_name_bytes = 40;
inline constexpr std::size_t max_message_bytes = 360;
inline constexpr std::size_t max_website_bytes = 200;
inline constexpr std::size_t max_email_bytes = 200;

}  // namespace orbelune::api_contract

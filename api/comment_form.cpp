#include "api/comment_form.h"

#include "api/utf8.h"
#include "entity/api_contract.h"
#include "pwa/json/records.h"

namespace api {

namespace api_contract = orbelune::api_contract;
using orbelune::entity::Comment;

namespace {

namespace field = api_contract::comment_field;

pwa::Result<bool> check_field(const char* name, const std::string& value, std::size_t least,
                              std::size_t most) {
  if (!valid_utf8(value)) return pwa::Error{std::string(name) + " is not valid UTF-8"};
  if (value.size() < least || value.size() > most) {
    std::string range = least == 0 ? "at most " + std::to_string(most)
                                   : std::to_string(least) + " to " + std::to_string(most);
    return pwa::Error{std::string(name) + " must be " + range + " bytes long"};
  }
  return true;
}

}  // namespace

pwa::Result<Comment> read_comment_form(std::string_view body) {
  auto document = pwa::parse_json(body);
  if (!document) return pwa::Error{document.error()};
  if (!document->is_object()) {
    return pwa::Error{std::string("json: cannot unmarshal ") + pwa::json_type_name(*document) +
                      " into Comment"};
  }
  Comment comment;
  for (const auto& read :
       {pwa::read_member(*document, field::name, "Comment", comment.Name),
        pwa::read_member(*document, field::website, "Comment", comment.Website),
        pwa::read_member(*document, field::email, "Comment", comment.Email),
        pwa::read_member(*document, field::message, "Comment", comment.Message)}) {
    if (!read) return pwa::Error{read.error()};
  }
  for (const auto& checked :
       {check_field(field::name, comment.Name, 1, api_contract::max_name_bytes),
        check_field(field::message, comment.Message, 1, api_contract::max_message_bytes),
        check_field(field::website, comment.Website, 0, api_contract::max_website_bytes),
        check_field(field::email, comment.Email, 0, api_contract::max_email_bytes)}) {
    if (!checked) return pwa::Error{checked.error()};
  }
  return comment;
}

}  // namespace api

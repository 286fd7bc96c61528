#include "pwa/json/reader.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pwa/base/text.h"
#include "pwa/json/string.h"

namespace pwa {

namespace {

// RapidJSON's texts, word for word.
constexpr char document_empty[] = "The document is empty.";
constexpr char root_not_singular[] = "The document root must not be followed by other values.";
constexpr char invalid_value[] = "Invalid value.";
constexpr char missing_name[] = "Missing a name for object member.";
constexpr char missing_colon[] = "Missing a colon after a name of object member.";
constexpr char missing_comma_or_brace[] = "Missing a comma or '}' after an object member.";
constexpr char missing_comma_or_bracket[] = "Missing a comma or ']' after an array element.";
constexpr char invalid_hex[] = "Incorrect hex digit after \\u escape in string.";
constexpr char invalid_surrogate[] = "The surrogate pair in string is invalid.";
constexpr char invalid_escape[] = "Invalid escape character in string.";
constexpr char missing_quotation_mark[] = "Missing a closing quotation mark in string.";
constexpr char number_too_big[] = "Number too big to be stored in double.";
constexpr char missing_fraction[] = "Miss fraction part in number.";
constexpr char missing_exponent[] = "Miss exponent in number.";
// Ours.
constexpr char escaped_nul[] = "a NUL character (\\u0000)";
constexpr char nested_too_deep[] = "Arrays and objects nested deeper than 512 levels.";
static_assert(json_max_depth == 512, "nested_too_deep names the limit");

Error invalid_at(std::size_t offset, std::string_view what) {
  return Error{"invalid JSON at offset " + decimal(offset) + ": " + std::string(what)};
}

void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A recursive descent over the text, one function a production. Each returns false at the
// first fault, which it keeps with its offset; the text holds no NUL byte, so '\0' stands for
// its end.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool read_document(JsonValue& out) {
    skip_whitespace();
    if (peek() == '\0') return fail(position_, document_empty);
    if (!read_value(out, 0)) return false;
    skip_whitespace();
    if (peek() != '\0') return fail(position_, root_not_singular);
    return true;
  }

  Error error() const { return invalid_at(error_offset_, error_); }

 private:
  char peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
  bool at_digit() const { return peek() >= '0' && peek() <= '9'; }
  int take_digit() { return text_[position_++] - '0'; }
  bool consume(char c) {
    if (peek() != c) return false;
    ++position_;
    return true;
  }
  bool fail(std::size_t offset, const char* what) {
    error_offset_ = offset;
    error_ = what;
    return false;
  }

  void skip_whitespace() {
    for (char c = peek(); c == ' ' || c == '\n' || c == '\r' || c == '\t'; c = peek()) ++position_;
  }

  // `depth`: how many arrays and objects hold the value.
  bool read_value(JsonValue& out, int depth) {
    switch (peek()) {
      case 'n':
        return read_literal("null");
      case 't':
        out = JsonValue::make_bool(true);
        return read_literal("true");
      case 'f':
        out = JsonValue::make_bool(false);
        return read_literal("false");
      case '"': {
        std::string text;
        if (!read_string(text)) return false;
        out = JsonValue::make_string(std::move(text));
        return true;
      }
      case '[':
        if (depth == json_max_depth) return fail(position_, nested_too_deep);
        out = JsonValue::make_array();
        return read_array(out, depth + 1);
      case '{':
        if (depth == json_max_depth) return fail(position_, nested_too_deep);
        out = JsonValue::make_object();
        return read_object(out, depth + 1);
      default:
        return read_number(out);
    }
  }

  bool read_literal(const char* word) {
    ++position_;
    for (const char* rest = word + 1; *rest != '\0'; ++rest) {
      if (!consume(*rest)) return fail(position_, invalid_value);
    }
    return true;
  }

  bool read_array(JsonValue& array, int depth) {
    ++position_;
    skip_whitespace();
    if (consume(']')) return true;
    for (;;) {
      if (!read_value(array.elements().emplace_back(), depth)) return false;
      skip_whitespace();
      if (consume(']')) return true;
      if (!consume(',')) return fail(position_, missing_comma_or_bracket);
      skip_whitespace();
    }
  }

  bool read_object(JsonValue& object, int depth) {
    ++position_;
    skip_whitespace();
    if (consume('}')) return true;
    for (;;) {
      if (peek() != '"') return fail(position_, missing_name);
      JsonMember& member = object.members().emplace_back();
      if (!read_string(member.key)) return false;
      skip_whitespace();
      if (!consume(':')) return fail(position_, missing_colon);
      skip_whitespace();
      if (!read_value(member.value, depth)) return false;
      skip_whitespace();
      if (consume('}')) return true;
      if (!consume(',')) return fail(position_, missing_comma_or_brace);
      skip_whitespace();
    }
  }

  // The bytes between the quotes go through as they are: like RapidJSON without its encoding
  // check, the reader leaves UTF-8 to whoever needs it well-formed (the API checks its form's
  // fields, the browser decodes text with replacement characters).
  bool read_string(std::string& out) {
    ++position_;
    for (;;) {
      std::size_t end = position_;
      while (end < text_.size() && text_[end] != '"' && text_[end] != '\\' &&
             static_cast<unsigned char>(text_[end]) >= 0x20) {
        ++end;
      }
      out.append(text_.substr(position_, end - position_));
      position_ = end;
      if (consume('"')) return true;
      if (peek() == '\\') {
        if (!read_escape(out)) return false;
      } else if (peek() == '\0') {
        return fail(position_, missing_quotation_mark);
      } else {
        // JSON wants control characters escaped.
        return fail(position_, invalid_escape);
      }
    }
  }

  bool read_escape(std::string& out) {
    const std::size_t escape = position_++;
    char meaning;
    switch (peek()) {
      case '"':
      case '\\':
      case '/':
        meaning = peek();
        break;
      case 'b':
        meaning = '\b';
        break;
      case 'f':
        meaning = '\f';
        break;
      case 'n':
        meaning = '\n';
        break;
      case 'r':
        meaning = '\r';
        break;
      case 't':
        meaning = '\t';
        break;
      case 'u':
        ++position_;
        return read_unicode_escape(out, escape);
      default:
        return fail(escape, invalid_escape);
    }
    ++position_;
    out += meaning;
    return true;
  }

  // After "\u"; a fault is reported at the escape's backslash. A lone low surrogate passes,
  // as three bytes of its own, as RapidJSON lets it.
  bool read_unicode_escape(std::string& out, std::size_t escape) {
    unsigned code = 0;
    if (!read_hex4(code, escape)) return false;
    // Escaped, the NUL byte that the text may not hold would still reach the value, and from
    // there a C string or a field that ends at it.
    if (code == 0) return fail(escape, escaped_nul);
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (!consume('\\') || !consume('u')) return fail(escape, invalid_surrogate);
      unsigned low = 0;
      if (!read_hex4(low, escape)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail(escape, invalid_surrogate);
      code = ((code - 0xD800) << 10 | (low - 0xDC00)) + 0x10000;
    }
    append_utf8(out, code);
    return true;
  }

  bool read_hex4(unsigned& code, std::size_t escape) {
    for (int i = 0; i < 4; ++i) {
      char c = peek();
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return fail(escape, invalid_hex);
      }
      code = code << 4 | digit;
      ++position_;
    }
    return true;
  }

  // A number is kept as its text; its value is made only when asked for. Its form is checked
  // as RapidJSON checks it, and so is its size, which RapidJSON judges from how it accumulates
  // the value: the integer first in 32 bits, then 64, then a double that must stay below a
  // tenth of the largest double while digits remain; the fraction's digits up to the 17th
  // significant one; and a positive exponent that must not pass 308 plus those fraction digits.
  // Those steps are followed here just far enough to refuse the same texts at the same offsets.
  bool read_number(JsonValue& out) {
    const std::size_t start = position_;
    const bool minus = consume('-');
    std::uint64_t integer = 0;
    double magnitude = 0;
    bool as_double = false;
    int significant_digits = 0;
    if (peek() == '0') {
      ++position_;
    } else if (at_digit()) {
      integer = take_digit();
      // Both limits' last digit is 5 for the positive and 8 for the negative side.
      const char last = minus ? '8' : '5';
      auto take_digits_up_to = [&](std::uint64_t tenth) {
        while (at_digit()) {
          if (integer >= tenth && (integer != tenth || peek() > last)) return false;
          integer = integer * 10 + take_digit();
          ++significant_digits;
        }
        return true;
      };
      if (!take_digits_up_to(minus ? 214748364 : 429496729) &&
          !take_digits_up_to(minus ? 0x0CCCCCCCCCCCCCCC : 0x1999999999999999)) {
        magnitude = static_cast<double>(integer);
        as_double = true;
      }
    } else {
      return fail(position_, invalid_value);
    }
    if (as_double) {
      while (at_digit()) {
        if (magnitude >= 1.7976931348623157e307) return fail(start, number_too_big);
        magnitude = magnitude * 10 + take_digit();
      }
    }

    // The fraction's digits that went into the value, as far as it took them.
    std::int64_t counted_fraction_digits = 0;
    if (consume('.')) {
      if (!at_digit()) return fail(position_, missing_fraction);
      if (!as_double) {
        while (at_digit() && integer <= 0x1FFFFFFFFFFFFF) {
          integer = integer * 10 + take_digit();
          ++counted_fraction_digits;
          if (integer != 0) ++significant_digits;
        }
        magnitude = static_cast<double>(integer);
      }
      while (at_digit()) {
        if (significant_digits < 17) {
          magnitude = magnitude * 10 + take_digit();
          ++counted_fraction_digits;
          if (magnitude > 0) ++significant_digits;
        } else {
          ++position_;
        }
      }
    }

    if (consume('e') || consume('E')) {
      bool negative = false;
      if (!consume('+')) negative = consume('-');
      if (!at_digit()) return fail(position_, missing_exponent);
      if (negative) {
        while (at_digit()) ++position_;
      } else {
        std::int64_t exponent = take_digit();
        while (at_digit()) {
          exponent = exponent * 10 + take_digit();
          if (exponent > 308 + counted_fraction_digits) return fail(start, number_too_big);
        }
      }
    }
    out = JsonValue::make_number(std::string(text_.substr(start, position_ - start)));
    return true;
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t error_offset_ = 0;
  const char* error_ = "";
};

// A reader that kept both members of a repeated key, or only one, would be read differently by
// a proxy or another reader that kept the other: a key appears once or the text is refused. The
// objects are searched as the server always searched them, so that a text with several
// repeated keys names the same one.
Result<bool> refuse_duplicate_keys(const JsonValue& root) {
  std::vector<const JsonValue*> pending{&root};
  // A set rather than a sorted list: the maps of the browser module already bring the tree's
  // code, a sort would bring its own.
  std::set<std::string_view> keys;
  while (!pending.empty()) {
    const JsonValue* value = pending.back();
    pending.pop_back();
    for (const JsonValue& element : value->elements()) pending.push_back(&element);
    keys.clear();
    for (const JsonMember& member : value->members()) {
      if (!keys.insert(member.key).second) {
        return Error{"invalid JSON: duplicate key " + json_string(member.key)};
      }
      pending.push_back(&member.value);
    }
  }
  return true;
}

}  // namespace

Result<JsonValue> parse_json(std::string_view text) {
  // JSON allows the byte nowhere, not even inside strings; readers that take it for the end of
  // their input would ignore whatever follows.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    return invalid_at(nul, "a NUL byte");
  }
  // JSON text exchanged between systems carries no byte order mark.
  if (text.starts_with("\xEF\xBB\xBF")) return invalid_at(0, "a byte order mark");
  if (text.empty()) return Error{"unexpected end of JSON input"};
  Reader reader(text);
  JsonValue document;
  if (!reader.read_document(document)) return reader.error();
  if (auto unique = refuse_duplicate_keys(document); !unique) return Error{unique.error()};
  return document;
}

}  // namespace pwa

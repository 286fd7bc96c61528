#pragma once

// Decoding a JSON array of records, shared by the entities.

#include <string_view>
#include <vector>

#include "pwa/json/records.h"

namespace orbelune::entity {

// `read` fills one record from one JSON object and fails for a member of the wrong type.
template <class Record, class Read>
pwa::Result<std::vector<Record>> decode_list(std::string_view body, const char* record, Read read) {
  auto document = pwa::parse_json(body);
  if (!document) return pwa::Error{document.error()};
  std::vector<Record> records;
  if (document->is_null()) return records;
  if (!document->is_array()) {
    return pwa::Error{std::string("json: cannot unmarshal ") + pwa::json_type_name(*document) +
                      " into a list of " + record};
  }
  for (const auto& element : document->elements()) {
    Record& item = records.emplace_back();
    if (element.is_null()) continue;
    if (!element.is_object()) {
      return pwa::Error{std::string("json: cannot unmarshal ") + pwa::json_type_name(element) +
                        " into " + record};
    }
    if (auto done = read(element, item); !done) return pwa::Error{done.error()};
  }
  return records;
}

}  // namespace orbelune::entity

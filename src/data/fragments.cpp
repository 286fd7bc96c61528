/*
 * Keeps one record per fragment path in the state store and moves it from loading to loaded or
 * loadingErr. The stored status also serves as the guard against fetching the same path twice.
 */
#include "src/data/fragments.h"

#include <memory>

#include "src/actions.h"
#include "src/data/fragment_fetch.h"

namespace orbelune {

std::string htmlState(const std::string& src) {
  return src;
}

void handleGetHTML(pwa::TaskContext& context, const pwa::Action& action) {
  std::string path = action.tag(actions::path_tag);
  if (path.empty()) {
    context.log_error("getting html failed");
    return;
  }
  std::string key = htmlState(path);
  htmlContent record;
  context.get_state(key, record);
  // A record in loadingErr passes, so posting the action again retries a failed fragment.
  if (record.Status == loading || record.Status == loaded) return;

  record.Status = loading;
  record.Error.reset();
  // Stored before the fetch starts, so that a second action for this path returns above while the
  // first is under way. The error of an earlier try is cleared with it.
  context.set_state(key, record);

  get(context, path, [&context, key, record](pwa::Result<std::string> body) mutable {
    if (!body) {
      record.Status = loadingErr;
      record.Error = body.error();
    } else {
      record.Status = loaded;
      record.Data = std::move(*body);
    }
    context.set_state(key, record);
  });
}

}  // namespace orbelune

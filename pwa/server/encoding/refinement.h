#pragma once

// The smallest forms of kept answers, made off the serving threads: until one is ready, the
// fast form stands in for it, marked provisional.

#include <memory>
#include <string_view>

#include "pwa/server/encoding/background_encoder.h"
#include "pwa/server/encoding/compressed_cache.h"
#include "pwa/server/http/answer.h"

namespace pwa::server {

// The encoders that kept answers share: what they made, and the thread that makes the smallest
// forms.
struct KeptForms {
  std::shared_ptr<CompressedCache> cache;
  std::shared_ptr<BackgroundEncoder> encoder;
};

// Whether the background can make the smallest form of `plain`: from bytes it holds or from a
// file it can open again. A body of neither kind keeps its fast form.
bool refinable(const Answer& plain);

// Has the smallest form of `plain` in `encoding` made in the background to take the place of
// `stand_in`, its provisional form. Asked again while the job waits or runs, or when the queue
// is full, it does nothing: the next request for the stand-in asks again.
void refine_later(const Answer& plain, const Answer& stand_in, std::string_view encoding,
                  const KeptForms& forms);

}  // namespace pwa::server

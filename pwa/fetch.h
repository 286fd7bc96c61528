#pragma once

// HTTP as the browser side uses it: one request, one answer, no time limit, redirects followed.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pwa/base/callback.h"
#include "pwa/base/result.h"

namespace pwa {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  static HttpRequest get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
  }
  static HttpRequest post(std::string url, std::string body) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = std::move(body);
    return request;
  }
};

struct HttpResponse {
  int status = 0;
  std::string body;
};

// Called once, with the answer or with the error that kept it from arriving or being read.
using HttpCallback = Callback<void(Result<HttpResponse>)>;

}  // namespace pwa

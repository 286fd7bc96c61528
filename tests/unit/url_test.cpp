#include "pwa/url.h"

#include <gtest/gtest.h>

namespace {

TEST(WithPath, AQuestionMarkInTheFragmentStartsNoQuery) {
  struct Case {
    const char* page;
    const char* path;
    const char* joined;
  };
  for (auto [page, path, joined] : {
           Case{"http://h/p#top?x", "web/a", "http://h/web/a"},
           Case{"http://h/p?q=1#top?x", "web/a", "http://h/web/a?q=1"},
           Case{"http://h:8000/p?q=1", "/web/a b", "http://h:8000/web/a%20b?q=1"},
       }) {
    auto result = pwa::with_path(page, path);
    ASSERT_TRUE(result) << page;
    EXPECT_EQ(*result, joined) << page;
  }
}

TEST(WithPath, APercentSignThatStartsNoEscapeIsEscapedItself) {
  struct Case {
    const char* path;
    const char* joined;
  };
  for (auto [path, joined] : {
           Case{"web/100%.html", "http://h/web/100%25.html"},
           Case{"web/%4", "http://h/web/%254"},
           Case{"web/%zz%41", "http://h/web/%25zz%41"},
           Case{"web/a%20b", "http://h/web/a%20b"},
       }) {
    auto result = pwa::with_path("http://h/p", path);
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(*result, joined) << path;
  }
}

}  // namespace

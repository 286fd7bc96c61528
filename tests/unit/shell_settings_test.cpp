// The names a site gives its app's files and module: the framework answers to the ones the
// shell settings give, and to no site's names of its own.

#include "src/shell_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pwa/router.h"
#include "pwa/server/shell/shell_resources.h"
#include "pwa/server/site.h"
#include "tests/unit/support/temp_folder.h"

namespace {

using namespace pwa::server;
using testing::HasSubstr;

TEST(ShellSettings, AliasesAndTheModuleNameComeFromTheShell) {
  test_support::TempFolder folder{"shell-settings-test"};
  test_support::write_file(folder / "web" / "app.wasm", "\0asm");
  pwa::Router router;
  Site bare(router, Shell{}, folder / "web");
  Site orbelune(router, orbelune_shell(), folder / "web");
  auto status = [](Site& site, const char* target) {
    return site.handle(Request{http::verb::get, target, 11}).status;
  };
  for (const char* alias : {"/orbelune.js", "/orbelune.wasm"}) {
    SCOPED_TRACE(alias);
    EXPECT_EQ(status(bare, alias), http::status::not_found);
    EXPECT_EQ(status(orbelune, alias), http::status::ok);
  }

  EXPECT_THAT(loader_script(Shell{}.resolved()), HasSubstr("moduleName: \"Module\","));
  EXPECT_THAT(loader_script(orbelune_shell().resolved()),
              HasSubstr("moduleName: \"OrbeluneModule\","));
}

}  // namespace

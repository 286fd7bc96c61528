// The shell's scripts and sheet as served: the files under pwa/server/shell/assets with what only
// the shell knows put in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "pwa/router.h"
#include "pwa/server/shell/shell.h"
#include "pwa/server/shell/shell_resources.h"
#include "pwa/server/site.h"
#include "pwa/style_classes.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace pwa::server;
using testing::HasSubstr;
using testing::Not;

// The edit loop's part is cut out of the release form between two marks; a mark left in, or a
// cut in the wrong place, would leave a script that runs the loop's code for every visitor or
// fails to parse.
TEST(ShellAssets, TheLoaderHoldsTheEditLoopsPartOnlyInThatMode) {
  struct Case {
    bool edit_loop;
    std::string opens_the_worker;
  };
  for (const auto& c :
       {Case{false, "]);\n\n  if (\"serviceWorker\" in navigator) {\n"},
        Case{true, "    watchDevStatus();\n  } else if (\"serviceWorker\" in navigator) {\n"}}) {
    SCOPED_TRACE(c.edit_loop ? "edit loop" : "release");
    Shell shell;
    shell.version = "v1";
    shell.reload_on_new_version = c.edit_loop;
    auto script = loader_script(shell.resolved());
    EXPECT_THAT(script, HasSubstr(c.opens_the_worker));
    EXPECT_THAT(script, Not(HasSubstr("edit-loop")));
    auto status_fetch = "fetch(\"" + std::string(dev_status_path) + "\"";
    EXPECT_EQ(script.find(status_fetch) != std::string::npos, c.edit_loop);
    EXPECT_EQ(script.find("swapStyleSheets") != std::string::npos, c.edit_loop);
    EXPECT_THAT(script, HasSubstr("register(\"/app-worker.js\")"));
    EXPECT_THAT(script, HasSubstr("  version: \"v1\",\n"));
  }
}

TEST(ShellAssets, TheSheetTakesTheShellsBackgroundAndNamesTheMenuButtonsClass) {
  Shell shell;
  shell.version = "v1";
  shell.background_color = "#102030";
  auto sheet = shell_style_sheet(shell.resolved());
  EXPECT_THAT(sheet, HasSubstr("  background-color: #102030;\n"));
  EXPECT_THAT(sheet, Not(HasSubstr("var(")));
  EXPECT_THAT(sheet, HasSubstr("\n." + std::string(pwa::menu_button_class) + " {\n"));
  EXPECT_THAT(sheet, HasSubstr("\n." + std::string(pwa::menu_button_class) + ":hover {\n"));
}

// The edit loop's page reloads when its status answer's tag is not '"' + pwa.version + '"', the
// version the loader gives it; an untagged status would never reload it.
TEST(ShellAssets, TheEditLoopsStatusIsTaggedWithTheVersionTheLoaderNames) {
  test_support::TempFolder folder{"shell-assets-test"};
  pwa::Router router;
  Shell shell;
  shell.version = "v1";
  shell.reload_on_new_version = true;
  Site site(router, shell, folder / "web");
  auto etag = [&](const char* target) {
    return std::string(site.handle(Request{http::verb::get, target, 11}).field("ETag"));
  };
  auto loader = loader_script(shell.resolved());
  EXPECT_THAT(loader, HasSubstr("  version: \"v1\",\n"));
  EXPECT_THAT(loader, HasSubstr("const current = '\"' + pwa.version + '\"';"));
  EXPECT_EQ(etag(dev_status_path), "\"v1\"");
  EXPECT_EQ(etag("/"), "\"v1\"");
}

}  // namespace

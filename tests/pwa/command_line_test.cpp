// The server's command line: two questions it answers, everything else refused as a usage error.

#include "pwa/server/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pwa::server::answer_command_line;
using pwa::server::ProgramDescription;
using testing::HasSubstr;
using testing::StartsWith;

// Feeds argument lists to answer_command_line and checks the exit status, the chosen stream and
// the text it returns. Each row runs against this one description, whose name and version appear
// in the expected text. The answer comes back as a value, so no output has to be captured.
const ProgramDescription program{"tool", "1.2.3-4-gabc", "Serves things.\n"};

// No exit status means nothing was asked; in the table 0 goes with an answer and 2 with a refusal.
struct Case {
  std::vector<std::string_view> arguments;
  std::optional<int> exit_status;
  bool to_standard_error;
  std::string starts_with;
  std::string holds;
};

TEST(CommandLine, AnswersHelpAndVersionAndRefusesTheRest) {
  const Case cases[] = {
      {{}, std::nullopt, false, "", ""},
      {{"--version"}, 0, false, "tool 1.2.3-4-gabc\n", ""},
      {{"--help"}, 0, false, "Usage: tool [--help | --version]\n", "\nServes things.\n"},
      {{"--serve"}, 2, true, "tool: unknown argument '--serve'\n", "tool --help"},
      {{"-h"}, 2, true, "tool: unknown argument '-h'\n", "Usage: tool"},
      {{""}, 2, true, "tool: unknown argument ''\n", ""},
      // A second argument is refused even behind a question that would be answered.
      {{"--help", "--version"}, 2, true, "tool: takes one argument at most, got 2\n", ""},
      {{"--version", "x"}, 2, true, "tool: takes one argument at most", ""},
  };
  for (const auto& c : cases) {
    std::string shown = c.arguments.empty() ? "(none)" : std::string(c.arguments[0]);
    auto answer = answer_command_line(c.arguments, program);
    EXPECT_EQ(answer.exit_status, c.exit_status) << shown;
    EXPECT_EQ(answer.to_standard_error, c.to_standard_error) << shown;
    EXPECT_THAT(answer.text, StartsWith(c.starts_with)) << shown;
    EXPECT_THAT(answer.text, HasSubstr(c.holds)) << shown;
    // Prefix and substring matches let extra text through, so a row without an exit status gets an
    // exact comparison.
    if (!c.exit_status) {
      EXPECT_EQ(answer.text, "") << shown;
    }
  }
}

}  // namespace

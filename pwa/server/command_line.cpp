#include "pwa/server/command_line.h"

#include <cstdio>

namespace pwa::server {

namespace {

// Status 2 is what command-line tools end with for a usage error, apart from a failure at work.
constexpr int usage_error = 2;

std::string usage_line(const ProgramDescription& program) {
  return "Usage: " + std::string(program.name) + " [--help | --version]\n";
}

CommandLineAnswer refuse(const ProgramDescription& program, const std::string& why) {
  return {usage_error,
          std::string(program.name) + ": " + why + "\n" + usage_line(program) + "Try '" +
              std::string(program.name) + " --help' for its settings.\n",
          true};
}

}  // namespace

CommandLineAnswer answer_command_line(const std::vector<std::string_view>& arguments,
                                      const ProgramDescription& program) {
  if (arguments.empty()) return {};
  if (arguments.size() > 1) {
    return refuse(program, "takes one argument at most, got " + std::to_string(arguments.size()));
  }
  if (arguments[0] == "--help") return {0, usage_line(program) + "\n" + program.help};
  if (arguments[0] == "--version") {
    return {0, std::string(program.name) + " " + std::string(program.version) + "\n"};
  }
  return refuse(program, "unknown argument '" + std::string(arguments[0]) + "'");
}

std::optional<int> handle_command_line(int argc, const char* const* argv,
                                       const ProgramDescription& program) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto answer = answer_command_line(arguments, program);
  if (!answer.text.empty()) {
    std::FILE* out = answer.to_standard_error ? stderr : stdout;
    std::fwrite(answer.text.data(), 1, answer.text.size(), out);
    std::fflush(out);
  }
  return answer.exit_status;
}

}  // namespace pwa::server

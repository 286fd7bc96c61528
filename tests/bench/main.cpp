// The benchmark runner. Every benchmark reads the repository's web folder, so a run from any
// other folder stops here with the reason instead of measuring 404 answers.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "tests/bench/web_folder.h"

int main(int argc, char** argv) {
  std::error_code error;
  auto style_sheet = std::filesystem::path(bench::web_folder) / "static" / "style.css";
  if (!std::filesystem::is_regular_file(style_sheet, error)) {
    std::fprintf(stderr, "benchmarks: no %s in the working folder; run from the repository root\n",
                 style_sheet.c_str());
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The table benchmark as an application of its own on the framework: one page at any address.

#include "examples/table-bench/table_page.h"
#include "pwa/app.h"

int main() {
  pwa::App app;
  app.fallback(table_bench::TablePage());
  app.copy_repeated_shapes();
  app.run_when_on_browser();
  return 0;
}

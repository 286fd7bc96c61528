#include "src/command_line.h"

#include <string>

#include "pwa/server/environment.h"
#include "src/build_version.h"

namespace orbelune {

namespace {

// The address as a browser would open it: ":8000" is every interface, reached as localhost.
std::string address_to_open(std::string_view address) {
  if (address.starts_with(':')) {
    return "http://localhost" + std::string(address) + " (every interface)";
  }
  return "http://" + std::string(address);
}

}  // namespace

std::string_view serving_address() {
  std::string_view address = pwa::server::environment_setting("ORBELUNE_ADDRESS");
  return address.empty() ? ":8000" : address;
}

pwa::server::ProgramDescription orbelune_program() {
  return {
      "orbelune",
      build_version(),
      "Serves the Orbelune site over plain HTTP on " + address_to_open(serving_address()) +
          ",\n"
          "from the folder web/ under the working folder, after writing a static copy of the\n"
          "site into ./staticsite. The guestbook, the blog list and the online checks need the\n"
          "site API (orbelune-api) beside it: scripts/run starts both. SIGINT or SIGTERM stops "
          "it;\n"
          "SIGHUP reopens the access log and does nothing else.\n"
          "\n"
          "Settings, from the environment:\n"
          "  ORBELUNE_ADDRESS     where to listen: \":8000\" (the default), \"127.0.0.1:8080\",\n"
          "                       \"[::1]:8000\"\n"
          "  API_URL              the site API's base address, as the browser reaches it (empty,\n"
          "                       the default: the site's own origin)\n"
          "  ORBELUNE_PUBLIC_URL  the address the site's pages, robots.txt and sitemap.xml name\n"
          "                       (unset: the address asked at; the static copy's\n"
          "                       http://localhost:8000)\n"
          "  GEN_STATIC_SITE      \"true\": write the static copy and end without serving\n"
          "  ORBELUNE_ACCESS_LOG  a file, or \"-\" for standard output: one line per answer in\n"
          "                       nginx's combined format, reopened at SIGHUP (unset, the\n"
          "                       default: no access log)\n"
          "  ORBELUNE_DEV         \"true\": the edit loop's mode (no offline worker; the open "
          "page\n"
          "                       reloads itself when a new version starts)\n"
          "  ORBELUNE_DEV_STATUS  with ORBELUNE_DEV: the edit loop's status file, which the open\n"
          "                       page follows (saved style sheets, a failed build's error)\n",
  };
}

}  // namespace orbelune

// The server steps of the entry point in the browser build. The browser step before them never
// returns there, so none of these runs; they only let the one entry point link in both builds.

#include <cstdlib>

#include "pwa/server/command_line.h"
#include "pwa/server/environment.h"
#include "pwa/server/server.h"

namespace pwa::server {

struct Server::Impl {};

Server::Server(const Router&, Shell, std::string_view) {
  std::abort();
}
Server::~Server() = default;
std::string Server::write_static_copy(std::string_view, std::string_view) {
  std::abort();
}
std::string Server::serve_as(std::string_view) {
  std::abort();
}
void Server::compress(int) {
  std::abort();
}
std::string Server::log_access(std::string_view) {
  std::abort();
}
std::string Server::listen_and_serve(std::string_view) {
  std::abort();
}
Endpoints& Server::endpoints() {
  std::abort();
}
int serve_app(const App&) {
  std::abort();
}
void log_error(std::string_view) {
  std::abort();
}
std::string_view environment_setting(const char*) {
  std::abort();
}
std::optional<int> handle_command_line(int, const char* const*, const ProgramDescription&) {
  std::abort();
}

}  // namespace pwa::server

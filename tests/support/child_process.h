#pragma once

// A program run as a child of the test, in a folder of its own with an environment made from
// the test's: stdin reads nothing, stderr (and stdout when asked) goes to a file the test reads
// afterwards. Whatever happens in the test, the child is killed and reaped when this goes away.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace test_support {

// How long a test waits for a program to start or to end. A sound program takes a fraction of
// it; the bound is for a broken one, and is loose because `make test` runs the sanitizer build,
// the browser tests and the lint beside these, which can slow a start many times over.
inline constexpr std::chrono::seconds program_patience{30};

// Every member has a default, so that a setup names only what it needs.
struct ChildSetup {
  std::filesystem::path program = {};
  std::filesystem::path folder = {};  // the working folder
  // Variables of the test's environment that the child doesn't get, by name or by prefix.
  std::vector<std::string> drop_names = {};
  std::vector<std::string> drop_prefixes = {};
  std::map<std::string, std::string> set = {};  // added after the drops
  std::filesystem::path error_file = {};
  bool output_to_error_file = false;  // stdout goes to /dev/null otherwise
  // Set: the child's descriptor limit (RLIMIT_NOFILE, soft and hard), as a host's sets it.
  std::optional<rlim_t> descriptor_limit = {};
};

// Whether something accepts connections on the loopback `port`.
inline bool accepts_connections(unsigned short port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Whether process `pid` holds a socket listening on TCP `port`, from the kernel's tables: a
// connection that succeeds tells only that someone listens there, maybe another test's program
// that took the port first.
inline bool listens_on(pid_t pid, unsigned short port) {
  std::vector<std::string> sockets;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeouts, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeouts >> inode;
      auto colon = local.rfind(':');
      if (state != "0A" || colon == std::string::npos) continue;  // 0A: listening
      if (std::stoul(local.substr(colon + 1), nullptr, 16) != port) continue;
      sockets.push_back("socket:[" + inode + "]");
    }
  }
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    auto target = std::filesystem::read_symlink(entry.path(), error);
    if (error) continue;
    for (const auto& socket : sockets)
      if (target == socket) return true;
  }
  return false;
}

class ChildProcess {
 public:
  explicit ChildProcess(const ChildSetup& setup) : error_file_(setup.error_file) {
    // Everything the child needs is made before fork: after it, only exec-safe calls.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      std::string_view variable(*entry);
      if (dropped(setup, variable.substr(0, variable.find('=')))) continue;
      environment.emplace_back(variable);
    }
    for (const auto& [name, value] : setup.set) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = setup.program.string();
    char* argv[] = {program.data(), nullptr};
    std::string folder = setup.folder.string();
    std::optional<rlimit> descriptors;
    if (setup.descriptor_limit)
      descriptors = rlimit{*setup.descriptor_limit, *setup.descriptor_limit};

    // The exec closes `exec_done`'s write end: until then the child holds copies of the test's
    // descriptors (its listening sockets too), so the constructor returns only once the program
    // runs.
    int exec_done[2] = {-1, -1};
    int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int error = ::open(setup.error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int output = setup.output_to_error_file ? ::fcntl(error, F_DUPFD_CLOEXEC, 0)
                                            : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    bool piped = ::pipe2(exec_done, O_CLOEXEC) == 0;
    if (input < 0 || output < 0 || error < 0 || !piped) {
      for (int fd : {input, output, error, exec_done[0], exec_done[1]})
        if (fd >= 0) ::close(fd);
      throw std::runtime_error("cannot open the child's files");
    }

    pid_ = ::fork();
    if (pid_ == 0) {
      if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(error, 2) < 0) ::_exit(126);
      // Nothing but the three standard streams reaches the program.
      ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      if (descriptors && ::setrlimit(RLIMIT_NOFILE, &*descriptors) != 0) ::_exit(126);
      ::execve(program.c_str(), argv, envp.data());
      ::_exit(127);
    }
    for (int fd : {input, output, error, exec_done[1]}) ::close(fd);
    char ignored;
    while (::read(exec_done[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    ::close(exec_done[0]);
    if (pid_ < 0) throw std::runtime_error("fork failed");
  }

  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit code once the child has ended (128 + the signal for a killed one), or nothing
  // while it still runs.
  std::optional<int> exit_status() {
    if (status_) return status_;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  // The exit code, or nothing while the child still runs after `limit`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exit_status() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return exit_status();
  }

  // Whether the child accepts connections on the loopback `port` within program_patience, on
  // a socket of its own; false as soon as it ends.
  bool wait_until_accepting(unsigned short port) {
    auto deadline = std::chrono::steady_clock::now() + program_patience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (exit_status()) return false;
      // In this order: a connection to someone else's socket that never accepts it fills its
      // backlog, and the connections after that wait minutes.
      if (listens_on(pid_, port) && accepts_connections(port)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  const std::filesystem::path& error_file() const { return error_file_; }
  pid_t pid() const { return pid_; }

  // SIGTERM as a host sends it; the exit code, which tells the signal when the child had to be
  // killed after program_patience (-1 if even that did not end it).
  int terminate() {
    kill(SIGTERM);
    if (auto code = wait_for_exit(program_patience)) return *code;
    kill(SIGKILL);
    return wait_for_exit(program_patience).value_or(-1);
  }

  // Sends `signal` to a child that still runs; once it is reaped its id may be someone else's.
  void kill(int signal) {
    if (!exit_status()) ::kill(pid_, signal);
  }

 private:
  static bool dropped(const ChildSetup& setup, std::string_view name) {
    for (const auto& dropped_name : setup.drop_names)
      if (name == dropped_name) return true;
    for (const auto& prefix : setup.drop_prefixes)
      if (name.starts_with(prefix)) return true;
    return false;
  }

  std::filesystem::path error_file_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace test_support

#include "api/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace api {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A program that ends without reading its input must not end the API with SIGPIPE: the
// signal is held back in this thread while it writes, and taken off afterwards.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  ~SigpipeHeld() {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipe_;
  sigset_t before_;
};

std::string signal_name(int signal) {
  const char* name = sigabbrev_np(signal);
  return name ? name : std::to_string(signal);
}

// posix_spawn's setup, freed whatever happens.
struct SpawnSetup {
  SpawnSetup() {
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
};

pwa::Result<pid_t> spawn(const std::string& path, int input) {
  SpawnSetup setup;
  // Descriptors another thread opens meanwhile without close-on-exec are closed all the same.
  posix_spawn_file_actions_adddup2(&setup.files, input, 0);
  posix_spawn_file_actions_addopen(&setup.files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&setup.files, 3);
  // The program starts with every signal as a new process has it, whatever the API's threads
  // block or ignore.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::string argument0 = path;
  char* argv[] = {argument0.data(), nullptr};
  pid_t pid = 0;
  int failed = posix_spawn(&pid, path.c_str(), &setup.files, &setup.attributes, argv, environ);
  if (failed != 0) return pwa::Error{std::string("cannot start: ") + std::strerror(failed)};
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

pwa::Result<bool> run_program(const std::filesystem::path& program, std::string_view input,
                              std::chrono::milliseconds deadline) {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + deadline;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return pwa::Error{std::string("cannot start: no pipe: ") + std::strerror(errno)};
  }
  Descriptor read_end(ends[0]), write_end(ends[1]);
  SigpipeHeld held;
  auto pid = spawn(program.string(), read_end.get());
  read_end.close();
  if (!pid) return pwa::Error{pid.error()};

  // By the system call: the wrapper in glibc 2.36 is declared without C linkage for C++.
  Descriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0)));
  if (!ended.open()) {
    int error = errno;
    ::kill(-*pid, SIGKILL);
    wait_for(*pid);
    return pwa::Error{std::string("cannot be watched, so it was killed: ") + std::strerror(error)};
  }
  ::fcntl(write_end.get(), F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  bool exited = false;
  while (!exited) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - clock::now());
    if (left.count() <= 0) break;
    pollfd watched[2] = {{ended.get(), POLLIN, 0}, {write_end.get(), POLLOUT, 0}};
    int ready = ::poll(watched, write_end.open() ? 2 : 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (watched[0].revents != 0) exited = true;
    if (write_end.open() && watched[1].revents != 0) {
      ssize_t sent = ::write(write_end.get(), input.data() + written, input.size() - written);
      if (sent > 0) written += static_cast<std::size_t>(sent);
      // A program that doesn't read all of its input may end all the same; EOF comes with
      // the last byte.
      bool stuck = sent < 0 && errno != EAGAIN && errno != EINTR;
      if (stuck || written == input.size()) write_end.close();
    }
  }
  if (!exited) {
    pollfd last{ended.get(), POLLIN, 0};
    exited = ::poll(&last, 1, 0) > 0;
  }
  if (!exited) {
    // Its group holds what it started (a mailer, say); the program itself, even if it left.
    ::kill(-*pid, SIGKILL);
    ::kill(*pid, SIGKILL);
  }
  int status = wait_for(*pid);
  if (!exited) {
    auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(deadline).count();
    char text[64];
    std::snprintf(text, sizeof text, "still running after %g s; killed", seconds);
    return pwa::Error{text};
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFEXITED(status)) {
    return pwa::Error{"exited with status " + std::to_string(WEXITSTATUS(status))};
  }
  return pwa::Error{"ended by signal " + signal_name(WTERMSIG(status))};
}

}  // namespace api

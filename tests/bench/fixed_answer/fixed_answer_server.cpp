// The load benchmark's yardstick: an HTTP/1.1 server that answers every request with one answer
// built at start, so what it reaches on the servers' cores is what the kernel and the loopback
// allow for an answer of that size. It does what any real server must and nothing more: one
// thread per core, each with its own SO_REUSEPORT listener and epoll set, keep-alive, pipelined
// requests, "Connection: close", and writes that the socket takes only in part.
//
//   fixed_answer_server [--sendfile] PORT THREADS HEAD_FILE BODY_FILE
//
// HEAD_FILE holds the answer's head as a server sent it, byte for byte (status line, fields and
// the empty line), so that the yardstick moves the same bytes as the server it is set beside;
// the answer to a request that asks to close adds "Connection: close" to it. The answer is
// written from memory; with --sendfile the head is, and the body goes with sendfile(2) from the
// file kept open, which spares the copy into the socket that large bodies cost.
//
// It listens on 127.0.0.1 only and runs until it is killed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// Requests larger than this are not what the benchmark sends; such a client is dropped.
constexpr std::size_t max_pending_request_bytes = 64 * 1024;

struct Answers {
  std::string keep_alive;  // the head, and the body unless it goes from body_file
  std::string closing;
  int body_file = -1;
  std::size_t body_size = 0;
};

struct Connection {
  std::string received;      // bytes of requests not yet complete
  std::size_t owed = 0;      // complete requests not yet answered in full
  std::size_t written = 0;   // bytes of the current answer already written
  bool close_after = false;  // the last request owed asked for "Connection: close"
};

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

// Nothing when the head is not one: it must end with the empty line and announce the body's
// length, or a client could not tell where one answer ends.
std::optional<Answers> build_answers(const std::string& head, const std::string& body,
                                     int body_file) {
  constexpr std::string_view end = "\r\n\r\n";
  if (head.size() < end.size() || !head.ends_with(end)) return std::nullopt;
  std::string fields = head.substr(0, head.size() - 2);  // up to the empty line
  std::string lower = fields;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("\r\ncontent-length: " + std::to_string(body.size()) + "\r\n") ==
      std::string::npos) {
    return std::nullopt;
  }
  std::string in_memory = body_file < 0 ? body : "";
  return Answers{head + in_memory, fields + "Connection: close\r\n\r\n" + in_memory, body_file,
                 body_file < 0 ? 0 : body.size()};
}

std::optional<std::string> file_bytes(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes from byte `offset` of one answer; returns what the socket took, or -1 as write(2) does.
ssize_t write_answer_part(int fd, const std::string& written_from_memory, const Answers& answers,
                          std::size_t offset) {
  if (offset < written_from_memory.size()) {
    // MSG_MORE keeps the head for the body's first segment, as TCP_CORK would.
    int more = answers.body_file >= 0 ? MSG_MORE : 0;
    return send(fd, written_from_memory.data() + offset, written_from_memory.size() - offset,
                MSG_NOSIGNAL | more);
  }
  off_t body_offset = static_cast<off_t>(offset - written_from_memory.size());
  return sendfile(fd, answers.body_file, &body_offset,
                  answers.body_size - static_cast<std::size_t>(body_offset));
}

bool asks_to_close(std::string_view head) {
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("\r\nconnection: close") != std::string::npos;
}

int listen_on(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) die("socket");
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) die("SO_REUSEPORT");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) die("bind");
  if (listen(fd, 65535) != 0) die("listen");
  return fd;
}

// Writes what `connection` owes until the socket is full or nothing is owed. Returns false when
// the connection is to be closed.
bool write_owed(int fd, Connection& connection, const Answers& answers) {
  while (connection.owed > 0) {
    bool last = connection.owed == 1;
    const std::string& answer =
        last && connection.close_after ? answers.closing : answers.keep_alive;
    ssize_t n = write_answer_part(fd, answer, answers, connection.written);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    connection.written += static_cast<std::size_t>(n);
    if (connection.written < answer.size() + answers.body_size) continue;
    connection.written = 0;
    --connection.owed;
    if (last && connection.close_after) return false;
  }
  return true;
}

// Reads what has arrived and counts the complete requests in it. Returns false when the peer
// closed, failed, or sent more than a request may hold.
bool read_requests(int fd, Connection& connection) {
  char buffer[16384];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN;
    }
    connection.received.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while (!connection.close_after &&
           (end = connection.received.find("\r\n\r\n")) != std::string::npos) {
      connection.close_after = asks_to_close(std::string_view(connection.received).substr(0, end));
      connection.received.erase(0, end + 4);
      ++connection.owed;
    }
    if (connection.received.size() > max_pending_request_bytes) return false;
  }
}

void serve(int port, const Answers& answers) {
  int listener = listen_on(port);
  int poller = epoll_create1(EPOLL_CLOEXEC);
  if (poller < 0) die("epoll_create1");
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = listener;
  if (epoll_ctl(poller, EPOLL_CTL_ADD, listener, &event) != 0) die("epoll_ctl");
  std::unordered_map<int, Connection> connections;
  auto close_connection = [&](int fd) {
    connections.erase(fd);
    close(fd);  // also leaves the epoll set
  };
  std::vector<epoll_event> ready(256);
  for (;;) {
    int count = epoll_wait(poller, ready.data(), static_cast<int>(ready.size()), -1);
    if (count < 0 && errno != EINTR) die("epoll_wait");
    for (int i = 0; i < count; ++i) {
      int fd = ready[i].data.fd;
      if (fd == listener) {
        int client;
        while ((client = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
          int on = 1;
          setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          // Edge-triggered, asked once for both directions: no epoll_ctl per request.
          epoll_event watch{};
          watch.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
          watch.data.fd = client;
          epoll_ctl(poller, EPOLL_CTL_ADD, client, &watch);
          connections.emplace(client, Connection{});
        }
        continue;
      }
      Connection& connection = connections[fd];
      bool open = true;
      if (ready[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
        open = read_requests(fd, connection);
      }
      // A client that closed after its request still gets no answer: nobody would read it.
      if (open) open = write_owed(fd, connection, answers);
      if (!open) close_connection(fd);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argv[0];
  bool with_sendfile = argc > 1 && std::string_view(argv[1]) == "--sendfile";
  if (with_sendfile) {
    --argc;
    ++argv;
  }
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s [--sendfile] PORT THREADS HEAD_FILE BODY_FILE\n", program);
    return 2;
  }
  int port = std::atoi(argv[1]);
  int threads = std::atoi(argv[2]);
  auto head = file_bytes(argv[3]);
  auto body = file_bytes(argv[4]);
  if (port <= 0 || threads <= 0 || !head || !body) {
    std::fprintf(stderr, "%s: bad port, thread count, head file or body file\n", program);
    return 2;
  }
  int body_file = -1;
  if (with_sendfile && (body_file = open(argv[4], O_RDONLY | O_CLOEXEC)) < 0) die("open");
  auto built = build_answers(*head, *body, body_file);
  if (!built) {
    std::fprintf(stderr, "%s: the head lacks its empty line or the body's length\n", program);
    return 2;
  }
  const Answers answers = std::move(*built);
  // A client that leaves mid-answer is an error value of write or sendfile, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) workers.emplace_back(serve, port, std::cref(answers));
  for (auto& worker : workers) worker.join();
}

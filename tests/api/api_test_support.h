#pragma once

// What the site API's tests share: requests for the handler, a loopback listener that never
// accepts (to prove no connection was made), small HTTP and HTTPS sites on loopback, and
// certificates made for them on the spot.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "pwa/server/http/http.h"
#include "tests/support/loopback_port.h"
#include "tests/support/sha256.h"

namespace api_test {

namespace http = pwa::server::http;
using pwa::server::Request;
using pwa::server::Response;
using test_support::sha256_hex;

inline Request make_request(http::verb method, std::string_view target, std::string body = "",
                            const std::vector<std::pair<std::string, std::string>>& fields = {}) {
  Request request{method, target, 11};
  request.set(http::field::host, "127.0.0.1:8001");
  for (const auto& [name, value] : fields) request.set(name, value);
  request.body() = std::move(body);
  request.prepare_payload();
  return request;
}

// Whether `condition` holds within `limit`, asked every few milliseconds.
template <class Condition>
bool eventually(Condition condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

using test_support::listen_on_loopback;

// A loopback port that listens but never accepts: any connection made to it waits in the
// queue, where connection_waiting() sees it.
class SilentListener {
 public:
  SilentListener() : fd_(listen_on_loopback(port_)) {}
  ~SilentListener() { ::close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  unsigned short port() const { return port_; }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  bool connection_waiting() const {
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, 100) > 0;
  }

 private:
  unsigned short port_ = 0;
  int fd_;
};

// A port nobody listens on, where connecting is refused.
inline unsigned short closed_port() {
  return test_support::free_port();
}

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

inline std::string to_pem(X509* certificate) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, certificate);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

inline std::string to_pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

inline void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) throw std::runtime_error("bad certificate extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `key`, signed by `issuer_key` (itself when `issuer` is null).
inline Certificate make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer,
                                    EVP_PKEY* issuer_key, const char* alt_names) {
  Certificate certificate(X509_new());
  X509* c = certificate.get();
  X509_set_version(c, 2);
  static std::atomic<long> serial{1};
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
  X509_set_pubkey(c, key);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : c;
  if (alt_names) {
    add_extension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(c, signer, NID_subject_alt_name, alt_names);
  } else {
    add_extension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  if (X509_sign(c, issuer_key, EVP_sha256()) == 0) throw std::runtime_error("cannot sign");
  return certificate;
}

// A test authority and a server certificate from it for the given subject alternative names
// ("IP:127.0.0.1", "DNS:other.example").
struct TestCertificates {
  explicit TestCertificates(const char* alt_names) {
    Key authority_key(EVP_EC_gen("P-256"));
    Key server_key(EVP_EC_gen("P-256"));
    if (!authority_key || !server_key) throw std::runtime_error("cannot make keys");
    auto authority = make_certificate(authority_key.get(), "Orbelune test authority", nullptr,
                                      authority_key.get(), nullptr);
    auto server = make_certificate(server_key.get(), "Orbelune test site", authority.get(),
                                   authority_key.get(), alt_names);
    authority_pem = to_pem(authority.get());
    server_pem = to_pem(server.get());
    key_pem = to_pem(server_key.get());
  }
  std::string authority_pem;
  std::string server_pem;
  std::string key_pem;
};

// A little site on loopback: it reads each request's header and answers with `answer` as it
// is, then closes; with an empty `answer` it holds the connection without a word. With
// certificates it speaks TLS.
class TestSite {
 public:
  explicit TestSite(std::string answer, const TestCertificates* tls = nullptr)
      : answer_(std::move(answer)), fd_(listen_on_loopback(port_)) {
    if (tls) {
      context_ = SSL_CTX_new(TLS_server_method());
      BIO* cert_bio =
          BIO_new_mem_buf(tls->server_pem.data(), static_cast<int>(tls->server_pem.size()));
      BIO* key_bio = BIO_new_mem_buf(tls->key_pem.data(), static_cast<int>(tls->key_pem.size()));
      X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
      EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
      bool ready = cert && key && SSL_CTX_use_certificate(context_, cert) == 1 &&
                   SSL_CTX_use_PrivateKey(context_, key) == 1;
      X509_free(cert);
      EVP_PKEY_free(key);
      BIO_free(cert_bio);
      BIO_free(key_bio);
      if (!ready) {
        SSL_CTX_free(context_);
        ::close(fd_);
        throw std::runtime_error("cannot set up the TLS site");
      }
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~TestSite() {
    stopping_ = true;
    thread_.join();
    ::close(fd_);
    if (context_) SSL_CTX_free(context_);
  }
  TestSite(const TestSite&) = delete;
  TestSite& operator=(const TestSite&) = delete;

  std::string address(std::string_view path = "/") const {
    return std::string(context_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
           std::string(path);
  }
  int connections() const { return connections_; }
  // Connections the client closed while the site was holding them without a word.
  int hang_ups() const { return hang_ups_; }
  // Every request header read so far, one after the other.
  std::string requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stopping_) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 20) <= 0) continue;
      int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ++connections_;
      timeval timeout{0, 200000};
      setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      talk(client);
      ::close(client);
    }
  }

  void talk(int client) {
    SSL* ssl = nullptr;
    if (context_) {
      ssl = SSL_new(context_);
      SSL_set_fd(ssl, client);
      // A client that rejects the certificate ends here.
      if (!handshake(ssl)) {
        SSL_free(ssl);
        return;
      }
    }
    std::string request;
    char chunk[2048];
    while (!stopping_ && request.find("\r\n\r\n") == std::string::npos) {
      errno = 0;
      int size = ssl ? SSL_read(ssl, chunk, sizeof chunk)
                     : static_cast<int>(::recv(client, chunk, sizeof chunk, 0));
      if (size > 0) {
        request.append(chunk, static_cast<std::size_t>(size));
        continue;
      }
      // Only the receive timeout, which lets the loop see a stop, means "go on waiting".
      bool timed_out = errno == EAGAIN || errno == EWOULDBLOCK;
      bool again = ssl ? SSL_get_error(ssl, size) == SSL_ERROR_WANT_READ || timed_out
                       : size < 0 && timed_out;
      if (!again) break;
    }
    {
      std::lock_guard lock(mutex_);
      requests_ += request;
    }
    if (answer_.empty()) {
      hold(client);
    } else if (ssl) {
      SSL_write(ssl, answer_.data(), static_cast<int>(answer_.size()));
      SSL_shutdown(ssl);
    } else {
      ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    }
    if (ssl) SSL_free(ssl);
  }

  // Says nothing until the client gives up or the site stops.
  void hold(int client) {
    while (!stopping_) {
      pollfd entry{client, POLLIN, 0};
      if (::poll(&entry, 1, 10) <= 0) continue;
      char byte;
      if (::recv(client, &byte, 1, MSG_DONTWAIT) == 0) {
        ++hang_ups_;
        return;
      }
    }
  }

  bool handshake(SSL* ssl) {
    while (!stopping_) {
      errno = 0;
      int done = SSL_accept(ssl);
      if (done == 1) return true;
      int error = SSL_get_error(ssl, done);
      bool retry = error == SSL_ERROR_WANT_READ ||
                   (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK));
      if (!retry) return false;
    }
    return false;
  }

  std::string answer_;
  unsigned short port_ = 0;
  int fd_;
  SSL_CTX* context_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> hang_ups_{0};
  mutable std::mutex mutex_;
  std::string requests_;
  std::thread thread_;
};

}  // namespace api_test

#include "loopback_https.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "test_files.h"

namespace updater_test {

TlsFiles make_test_tls(const std::filesystem::path& dir) {
  TlsFiles tls{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
  auto q = [](const std::filesystem::path& p) { return shell_quote(p.string()); };
  auto ca_key = dir / "ca.key";
  auto csr = dir / "server.csr";
  auto ext = dir / "server.ext";
  write_file(ext, "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  bool ok = run_quietly("openssl req -x509" + ec + " -keyout " + q(ca_key) + " -out " + q(tls.ca_certificate) +
                        " -days 2 -subj /CN=velvaro-test-ca") &&
            run_quietly("openssl req" + ec + " -keyout " + q(tls.server_key) + " -out " + q(csr) +
                        " -subj /CN=127.0.0.1") &&
            run_quietly("openssl x509 -req -in " + q(csr) + " -CA " + q(tls.ca_certificate) + " -CAkey " +
                        q(ca_key) + " -CAcreateserial -days 2 -extfile " + q(ext) + " -out " +
                        q(tls.server_certificate));
  if (!ok) throw std::runtime_error("openssl could not make the test certificates");
  return tls;
}

LoopbackHttps::LoopbackHttps(const TlsFiles& tls)
    : server_(tls.server_certificate.c_str(), tls.server_key.c_str()) {
  if (!server_.is_valid()) throw std::runtime_error("the test server cannot load its certificate");
  server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
    std::lock_guard lock(mutex_);
    seen_.push_back({req.path, req.get_header_value("Accept"), req.get_header_value("User-Agent")});
  });
}

LoopbackHttps::~LoopbackHttps() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackHttps::start() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server cannot bind");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

std::string LoopbackHttps::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<SeenRequest> LoopbackHttps::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot find a free port");
  }
  close(fd);  // bound but never listening: connections to it are refused
  return ntohs(addr.sin_port);
}

}  // namespace updater_test

// A loopback HTTPS server for the update service's tests, with a CA and certificate made at test time.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace updater_test {

struct TlsFiles {
  std::filesystem::path ca_certificate;
  std::filesystem::path server_certificate;  // for 127.0.0.1
  std::filesystem::path server_key;
};

// A throwaway CA and a server certificate signed by it, made with the openssl tool in `dir`.
TlsFiles make_test_tls(const std::filesystem::path& dir);

struct SeenRequest {
  std::string path;
  std::string accept;
  std::string user_agent;
};

class LoopbackHttps {
 public:
  explicit LoopbackHttps(const TlsFiles& tls);
  ~LoopbackHttps();

  // Register every route before start().
  httplib::SSLServer& server() { return server_; }
  void start();
  std::string url(const std::string& path) const;
  std::vector<SeenRequest> seen() const;

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<SeenRequest> seen_;
};

// A loopback port with nothing listening on it.
int closed_port();

}  // namespace updater_test

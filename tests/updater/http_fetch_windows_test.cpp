// The WinHTTP client against a loopback server of the test's own: plain http (the package
// download's transport; the feed's https-only rule refuses it before connecting), redirects and
// their checks, the body cap and the time limit.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "http_fetch.h"

using namespace platform::updater;
using namespace std::chrono_literals;

namespace {

// Answers each request with the canned reply of its path; "/stall" sends headers and then nothing.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::map<std::string, std::string> replies) : replies_(std::move(replies)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    listen(listener_, 16);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    closesocket(listener_);
    thread_.join();
    WSACleanup();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string last_request() {
    std::lock_guard lock(mutex_);
    return last_request_;
  }

 private:
  void serve() {
    while (!stopping_) {
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        int n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        last_request_ = request;
      }
      auto start = request.find(' ') + 1;
      std::string path = request.substr(start, request.find(' ', start) - start);
      auto reply = replies_.find(path);
      std::string text =
          reply != replies_.end() ? reply->second : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      send(client, text.data(), static_cast<int>(text.size()), 0);
      if (path == "/stall") std::this_thread::sleep_for(1500ms);
      closesocket(client);
    }
  }

  std::map<std::string, std::string> replies_;
  SOCKET listener_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::string last_request_;
};

std::string ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
std::string redirect(const std::string& location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
}

HttpRequest plain(const std::string& url) {
  HttpRequest request;
  request.url = url;
  request.accept = "application/octet-stream";
  request.user_agent = "velvaro-updater/0.1.0";
  request.https_only = false;
  return request;
}

}  // namespace

TEST(HttpFetchWindows, FetchesFollowsRedirectsAndChecksThem) {
  LoopbackServer server({{"/package", ok("signed bytes")},
                         {"/moved", redirect("/package")},
                         {"/to-ftp", redirect("ftp://127.0.0.1/package")},
                         {"/loop", redirect("/loop")}});
  auto fetched = http_get(plain(server.url("/package")));
  ASSERT_TRUE(fetched) << fetched.error().message;
  EXPECT_EQ(fetched->status, 200);
  EXPECT_EQ(fetched->body, "signed bytes");
  EXPECT_NE(server.last_request().find("Accept: application/octet-stream\r\n"), std::string::npos);
  EXPECT_NE(server.last_request().find("User-Agent: velvaro-updater/0.1.0\r\n"), std::string::npos);

  auto moved = http_get(plain(server.url("/moved")));
  ASSERT_TRUE(moved) << moved.error().message;
  EXPECT_EQ(moved->body, "signed bytes");
  EXPECT_EQ(http_get(plain(server.url("/missing")))->status, 404);
  EXPECT_FALSE(http_get(plain(server.url("/to-ftp"))));
  auto looped = http_get(plain(server.url("/loop")));
  ASSERT_FALSE(looped);
  EXPECT_NE(looped.error().message.find("redirects"), std::string::npos) << looped.error().message;
}

TEST(HttpFetchWindows, HttpsOnlyRefusesHttpBeforeConnecting) {
  LoopbackServer server({{"/feed", ok("{}")}});
  auto request = plain(server.url("/feed"));
  request.https_only = true;
  EXPECT_FALSE(http_get(request));
  EXPECT_EQ(server.last_request(), "");
}

TEST(HttpFetchWindows, BodyCapAndTimeLimitEndTheRequest) {
  LoopbackServer server({{"/big", ok(std::string(100, 'x'))},
                         {"/stall", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"}});
  auto capped = plain(server.url("/big"));
  capped.max_body_bytes = 99;
  auto too_long = http_get(capped);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, "The response is larger than the allowed 99 bytes");
  capped.max_body_bytes = 100;
  EXPECT_TRUE(http_get(capped));

  auto slow = plain(server.url("/stall"));
  slow.total_timeout = 500ms;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(http_get(slow));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}

TEST(HttpFetchWindows, RefusesAPrivateCertificateAuthority) {
  auto request = plain("https://127.0.0.1:1/feed");
  request.ca_file = "C:\\ca.pem";
  EXPECT_FALSE(http_get(request));
}

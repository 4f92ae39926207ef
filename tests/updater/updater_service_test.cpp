#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "loopback_https.h"
#include "minisign.h"
#include "minisign_tool.h"
#include "tar_builder.h"
#include "test_files.h"
#include "update_package.h"
#include "updater_settings.h"
#include "update_limits.h"
#include "updater_testing.h"

namespace {

using namespace platform;
using namespace platform::updater;
using nlohmann::json;
using updater_test::base64;

constexpr const char* kNoReleaseJson = "Could not fetch a valid release JSON from the remote";

class UpdaterServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new updater_test::TempDir;
    tls_ = updater_test::make_test_tls(shared_->path());
    key_ = updater_test::make_minisign_key(shared_->path(), "main");
    other_key_ = updater_test::make_minisign_key(shared_->path(), "other");
  }
  static void TearDownTestSuite() { delete shared_; }

  void SetUp() override {
    std::filesystem::create_directory(dir_ / "bin");
    exe_ = dir_ / "bin" / "velvaro";
    std::filesystem::copy_file("/bin/true", exe_);
    ASSERT_EQ(chmod(exe_.c_str(), 0750), 0);
    old_exe_ = updater_test::read_file(exe_);
  }

  std::unique_ptr<Updater> updater(std::string endpoint, std::string pubkey = "", bool inject_executable = true) {
    UpdaterTestOptions options;
    options.settings = {{"endpoints", json::array({endpoint})},
                        {"pubkey", pubkey.empty() ? key_.public_key_base64() : pubkey},
                        {"windows", {{"installMode", "passive"}}}};
    options.current_version = *Version::parse("0.1.0");
    options.ca_file = tls_.ca_certificate;
    if (inject_executable) options.executable = exe_;
    options.stall_timeout = std::chrono::seconds(2);
    return create_updater_for_testing(std::move(options));
  }

  std::string sign(const std::string& package, bool legacy = false,
                   const updater_test::MinisignKeyFiles* key = nullptr) {
    auto file = dir_ / (legacy ? "package.legacy" : "package");
    updater_test::write_file(file, package);
    return updater_test::sign_with_minisign(key ? *key : key_, file, legacy);
  }

  static inline updater_test::TempDir* shared_ = nullptr;
  static inline updater_test::TlsFiles tls_;
  static inline updater_test::MinisignKeyFiles key_, other_key_;
  updater_test::TempDir dir_;
  std::filesystem::path exe_;
  std::string old_exe_;
};

TEST_F(UpdaterServiceTest, NoUpdateUnlessTheFeedIsNewer) {
  for (const char* version : {"0.1.0", "v0.1.0+build.7", "0.1.0-rc.1", "0.0.9"}) {
    SCOPED_TRACE(version);
    updater_test::LoopbackHttps server(tls_);
    server.server().Get("/desktop/latest.json", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(json{{"version", version}, {"url", "https://x/p"}, {"signature", "s"}}.dump(),
                      "application/json");
    });
    server.start();
    auto result = updater(server.url("/desktop/latest.json"))->check();
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_FALSE(*result);
    ASSERT_EQ(server.seen().size(), 1u);
    EXPECT_EQ(server.seen()[0].accept, "application/json");
    EXPECT_EQ(server.seen()[0].user_agent, "velvaro-updater/0.1.0");
  }
}

TEST_F(UpdaterServiceTest, StatusNoContentMeansNoUpdate) {
  updater_test::LoopbackHttps server(tls_);
  server.server().Get("/desktop/latest.json", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  server.start();
  auto result = updater(server.url("/desktop/latest.json"))->check();
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_FALSE(*result);
}

TEST_F(UpdaterServiceTest, EndpointsAreTriedInOrderUntilOneAnswers) {
  updater_test::LoopbackHttps server(tls_);
  server.server().Get("/broken.json", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  server.server().Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"version":"1.0.0","url":"https://127.0.0.1/p","signature":"s"})", "application/json");
  });
  server.start();
  UpdaterTestOptions options;
  options.settings = {{"endpoints",
                       {"https://127.0.0.1:" + std::to_string(updater_test::closed_port()) + "/latest.json",
                        server.url("/broken.json"), server.url("/latest.json")}},
                      {"pubkey", key_.public_key_base64()}};
  options.current_version = *Version::parse("0.1.0");
  options.ca_file = tls_.ca_certificate;
  auto result = create_updater_for_testing(std::move(options))->check();
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_TRUE(*result);
  EXPECT_EQ((*result)->download_url, "https://127.0.0.1/p");
  EXPECT_EQ((*result)->target, "");
}

TEST_F(UpdaterServiceTest, FeedFailures) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string message_start;
  };
  const Case cases[] = {
      {"server error", R"({"version":"9.0.0","url":"u","signature":"s"})", 500, kNoReleaseJson},
      {"not found", "", 404, kNoReleaseJson},
      {"unreadable", "<html>", 200, "Could not parse the release JSON: "},
      {"no entry for this platform",
       R"({"version":"9.0.0","platforms":{"windows-x86_64-nsis":{"url":"u","signature":"s"}}})", 200,
       "None of the fallback platforms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    updater_test::LoopbackHttps server(tls_);
    server.server().Get("/desktop/latest.json", [&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (!c.body.empty()) res.set_content(c.body, "application/json");
    });
    server.start();
    auto result = updater(server.url("/desktop/latest.json"))->check();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().message.starts_with(c.message_start)) << result.error().message;
  }
}

TEST_F(UpdaterServiceTest, TransportFailuresCarryTheirOwnText) {
  // The slow handler answers only after the test is done with it (or after 10 s).
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  updater_test::LoopbackHttps server(tls_);  // stopped before the handler's state goes
  server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    released_cv.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
    res.set_content("{}", "application/json");
  });
  server.server().Get("/to-http", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://127.0.0.1:9/desktop/latest.json");
  });
  server.start();
  struct Case {
    const char* name;
    std::string endpoint;
    bool trust_test_ca;
    const char* libcurl_says;
  };
  const Case cases[] = {
      {"unreachable", "https://127.0.0.1:" + std::to_string(updater_test::closed_port()) + "/desktop/latest.json",
       true, "connect"},
      {"certificate from an unknown CA", server.url("/desktop/latest.json"), false, "certificate"},
      {"stalled server", server.url("/slow"), true, "too slow"},
      {"redirect to plain http", server.url("/to-http"), true, "not supported"},
  };
  // The environment cannot add trust: the CA is only ever taken from the test option.
  const auto ca = tls_.ca_certificate.string();
  const auto ca_dir = tls_.ca_certificate.parent_path().string();
  setenv("SSL_CERT_FILE", ca.c_str(), 1);
  setenv("SSL_CERT_DIR", ca_dir.c_str(), 1);
  setenv("CURL_CA_BUNDLE", ca.c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdaterTestOptions options;
    options.settings = {{"endpoints", {c.endpoint}}, {"pubkey", key_.public_key_base64()}};
    options.current_version = *Version::parse("0.1.0");
    if (c.trust_test_ca) options.ca_file = tls_.ca_certificate;
    options.stall_timeout = std::chrono::seconds(1);
    auto started = std::chrono::steady_clock::now();
    auto result = create_updater_for_testing(std::move(options))->check();
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find(c.libcurl_says), std::string::npos) << result.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
  }
  unsetenv("SSL_CERT_FILE");
  unsetenv("SSL_CERT_DIR");
  unsetenv("CURL_CA_BUNDLE");
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  released_cv.notify_all();
}

TEST(UpdaterSettings, EndpointsMustBeSetAndSecure) {
  const std::pair<json, std::string_view> cases[] = {
      {json::object(), kNoEndpoints},
      {{{"endpoints", json::array()}, {"pubkey", "k"}}, kNoEndpoints},
      {{{"endpoints", {"http://127.0.0.1/desktop/latest.json"}}, {"pubkey", "k"}}, kInsecureEndpoint},
      {{{"endpoints", {"https://a.example/x", "ftp://a.example/x"}}, {"pubkey", "k"}}, kInsecureEndpoint},
      {{{"endpoints", {"not a url"}}, {"pubkey", "k"}}, kInsecureEndpoint},
  };
  for (const auto& [settings, message] : cases) {
    SCOPED_TRACE(settings.dump());
    UpdaterTestOptions options;
    options.settings = settings;
    auto result = create_updater_for_testing(std::move(options))->check();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, message);
  }
  auto ok = read_updater_settings({{"endpoints", {"HTTPS://a.example/desktop/latest.json"}}, {"pubkey", "k"}});
  EXPECT_TRUE(ok);
}

TEST_F(UpdaterServiceTest, FailedDownloadsInstallNothing) {
  const std::string package = updater_test::read_file("/bin/false");
  struct Case {
    const char* name;
    std::string package;
    std::string signature;
    int status;
    std::string pubkey;
    std::string message;
  };
  std::string good_signature = sign(package);
  std::string tampered = package;
  tampered[tampered.size() / 2] ^= 1;
  const Case cases[] = {
      {"not found", package, good_signature, 404, "", "Download request failed with status: 404 Not Found"},
      {"status without a phrase", package, good_signature, 599, "",
       "Download request failed with status: 599 <unknown status code>"},
      {"tampered package", tampered, good_signature, 200, "", std::string(kVerificationFailed)},
      {"signed with another key", package, sign(package, false, &other_key_), 200, "", std::string(kWrongKey)},
      {"undecodable key", package, good_signature, 200, "bm90IGEga2V5", std::string(kInvalidEncoding)},
      {"signed, but not an executable", "#!/bin/sh\n", sign("#!/bin/sh\n"), 200, "",
       std::string(kInvalidBinaryFormat)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    updater_test::LoopbackHttps server(tls_);
    server.server().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.package, "application/octet-stream");
    });
    server.start();
    Update update;
    update.version = *Version::parse("1.0.0");
    update.download_url = server.url("/pkg");
    update.signature = base64(c.signature);
    auto result = updater("https://127.0.0.1/unused", c.pubkey)->download_and_install(update);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(updater_test::read_file(exe_), old_exe_);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exe_.parent_path()), {}), 1);
  }
}

TEST_F(UpdaterServiceTest, ValidUpdateReplacesTheExecutable) {
  const std::string new_exe = updater_test::read_file("/bin/false");
  struct Case {
    const char* name;
    std::string package;
    bool legacy;
  };
  const Case cases[] = {
      {"bare executable, prehashed signature", new_exe, false},
      {"tar.gz, legacy signature",
       updater_test::gzip(updater_test::tar_entry("velvaro", new_exe) + updater_test::tar_end()), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    updater_test::write_file(exe_, old_exe_);
    updater_test::LoopbackHttps server(tls_);
    std::string signature = sign(c.package, c.legacy);
    server.server().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(c.package, "application/octet-stream");
    });
    server.server().Get("/desktop/latest.json", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(json{{"version", "v1.0.0"},
                           {"notes", "Neu"},
                           {"pub_date", "2026-12-17T04:58:00Z"},
                           {"platforms",
                            {{"linux-x86_64-binary", {{"url", server.url("/pkg")}, {"signature", base64(signature)}}},
                             {"linux-x86_64", {{"url", "https://127.0.0.1/wrong"}, {"signature", "s"}}}}}}
                          .dump(),
                      "application/json");
    });
    server.start();

    auto u = updater(server.url("/desktop/latest.json"));
    auto update = u->check();
    ASSERT_TRUE(update) << update.error().message;
    ASSERT_TRUE(*update);
    EXPECT_EQ((*update)->version.to_string(), "1.0.0");
    EXPECT_EQ((*update)->current_version.to_string(), "0.1.0");
    EXPECT_EQ((*update)->notes, "Neu");
    EXPECT_EQ((*update)->pub_date, "2026-12-17T04:58:00Z");
    EXPECT_EQ((*update)->target, "linux-x86_64-binary");

    auto installed = u->download_and_install(**update);
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(updater_test::read_file(exe_), new_exe);
    struct stat st {};
    ASSERT_EQ(stat(exe_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exe_.parent_path()), {}), 1);
    int status = std::system(exe_.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);  // it is now a copy of `false`

    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "/pkg");
    EXPECT_EQ(seen[1].accept, "application/octet-stream");
    EXPECT_EQ(seen[1].user_agent, "velvaro-updater/0.1.0");
  }
}

TEST_F(UpdaterServiceTest, ChecksAndInstallsMayRunAtTheSameTime) {
  const std::string new_exe = updater_test::read_file("/bin/false");
  std::string signature = sign(new_exe);
  updater_test::LoopbackHttps server(tls_);
  server.server().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(new_exe, "application/octet-stream");
  });
  server.server().Get("/desktop/latest.json", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(json{{"version", "1.0.0"}, {"url", server.url("/pkg")}, {"signature", base64(signature)}}.dump(),
                    "application/json");
  });
  server.start();

  auto u = updater(server.url("/desktop/latest.json"));
  std::vector<std::thread> threads;
  std::vector<std::string> errors(kMaxConcurrentRequests);
  for (std::size_t i = 0; i < errors.size(); ++i) {
    threads.emplace_back([&, i] {
      auto update = u->check();
      if (!update || !*update) {
        errors[i] = update ? "no update" : update.error().message;
        return;
      }
      auto installed = u->download_and_install(**update);
      if (!installed) errors[i] = installed.error().message;
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& e : errors) EXPECT_EQ(e, "");
  EXPECT_EQ(updater_test::read_file(exe_), new_exe);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exe_.parent_path()), {}), 1);
}

// Servers that never finish: one trickles a byte every 200 ms (fast enough for the stall limit),
// one sends an endless body, one announces a body over the cap. Each stops by itself (30 s, 64 MiB)
// or as soon as the client has gone.
void serve_unending(httplib::SSLServer& server) {
  server.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    res.set_chunked_content_provider("application/json", [until](std::size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (std::chrono::steady_clock::now() > until) {
        sink.done();
        return true;
      }
      return sink.write(" ", 1);
    });
  });
  server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
      static const std::string chunk(64 * 1024, ' ');
      if (offset >= (std::size_t{64} << 20)) {
        sink.done();
        return true;
      }
      return sink.write(chunk.data(), chunk.size());
    });
  });
  server.Get("/declared-too-long", [](const httplib::Request&, httplib::Response& res) {
    std::string feed = json{{"version", "1.0.0"}, {"url", "https://127.0.0.1/pkg"}, {"signature", "s"}}.dump();
    res.set_content(feed + std::string(kFeedMaxBytes, ' '), "application/json");
  });
}

TEST_F(UpdaterServiceTest, RequestsEndWithinTheirTimeAndSizeLimits) {
  updater_test::LoopbackHttps server(tls_);
  serve_unending(server.server());
  server.start();
  struct Case {
    const char* name;
    const char* path;
    bool package;
    std::string message_part;
  };
  const Case cases[] = {
      {"feed that trickles", "/trickle", false, "timed out"},
      {"feed without end", "/endless", false, "larger than the allowed 1048576 bytes"},
      {"feed longer than the cap", "/declared-too-long", false, "larger than the allowed 1048576 bytes"},
      {"package that trickles", "/trickle", true, "timed out"},
      {"package without end", "/endless", true, "larger than the allowed 4194304 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdaterTestOptions options;
    options.settings = {{"endpoints", {server.url(c.path)}}, {"pubkey", key_.public_key_base64()}};
    options.current_version = *Version::parse("0.1.0");
    options.ca_file = tls_.ca_certificate;
    options.executable = exe_;
    options.feed_time_limit = std::chrono::seconds(2);
    options.package_time_limit = std::chrono::seconds(2);
    options.package_max_bytes = std::size_t{4} << 20;
    auto u = create_updater_for_testing(std::move(options));
    auto started = std::chrono::steady_clock::now();
    Status result;
    if (c.package) {
      Update update;
      update.download_url = server.url(c.path);
      update.signature = base64(sign("unused"));
      result = u->download_and_install(update);
    } else {
      auto checked = u->check();
      result = checked ? Status{} : Status(std::unexpected(checked.error()));
    }
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find(c.message_part), std::string::npos) << result.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    EXPECT_EQ(updater_test::read_file(exe_), old_exe_);
  }
}

// Checks beyond the limit neither queue behind the stuck ones nor hold a thread: they fail at once.
TEST_F(UpdaterServiceTest, RequestsBeyondTheLimitFailAtOnce) {
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  std::atomic<unsigned> arrived{0};
  updater_test::LoopbackHttps server(tls_);  // stopped before the handler's state goes
  server.server().Get("/desktop/latest.json", [&](const httplib::Request&, httplib::Response& res) {
    ++arrived;
    std::unique_lock lock(mutex);
    released_cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
    res.status = 204;
  });
  server.start();
  auto release = [&] {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    released_cv.notify_all();
  };

  auto u = updater(server.url("/desktop/latest.json"));
  std::vector<std::future<Result<std::optional<Update>>>> held;
  for (unsigned i = 0; i < kMaxConcurrentRequests; ++i)
    held.push_back(std::async(std::launch::async, [&] { return u->check(); }));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (arrived < kMaxConcurrentRequests && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (arrived != kMaxConcurrentRequests) release();
  ASSERT_EQ(arrived, kMaxConcurrentRequests);

  auto extra_check = std::async(std::launch::async, [&] { return u->check(); });
  Update update;
  update.download_url = server.url("/pkg");
  update.signature = "s";
  auto extra_download = std::async(std::launch::async, [&] { return u->download_and_install(update); });
  bool answered = extra_check.wait_for(std::chrono::seconds(3)) == std::future_status::ready &&
                  extra_download.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  release();
  ASSERT_TRUE(answered) << "a request beyond the limit waited for the stuck ones";
  auto checked = extra_check.get();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message, kTooManyRequests);
  auto downloaded = extra_download.get();
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.error().message, kTooManyRequests);

  for (auto& h : held) {
    auto r = h.get();
    EXPECT_TRUE(r && !*r);
  }
  auto again = u->check();  // the places are free again
  EXPECT_TRUE(again && !*again);
}

// The installer finds the running executable itself. A copy of this test program runs the test's
// second half: it updates itself twice, so that the second install starts from a replaced file.
TEST_F(UpdaterServiceTest, TwoInstallsInOneProcessBothReplaceTheRunningExecutable) {
  const std::string first = updater_test::read_file("/bin/false");
  const std::string second = updater_test::read_file("/bin/true");
  if (std::getenv("VELVARO_TEST_SELF_UPDATE") == nullptr) {
    auto copy = dir_ / "bin" / "self-updating-tests";
    std::filesystem::copy_file("/proc/self/exe", copy);
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    std::string command = "VELVARO_TEST_SELF_UPDATE=1 " + updater_test::shell_quote(copy.string()) +
                          " --gtest_filter=UpdaterServiceTest.TwoInstallsInOneProcessBothReplaceTheRunningExecutable";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the self-updating copy failed";
    EXPECT_EQ(updater_test::read_file(copy), second);
    return;
  }

  std::string packages[] = {first, second};
  std::string signatures[] = {sign(first), sign(second)};
  std::atomic<int> feeds{0};
  updater_test::LoopbackHttps server(tls_);
  server.server().Get("/pkg/0", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(packages[0], "application/octet-stream");
  });
  server.server().Get("/pkg/1", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(packages[1], "application/octet-stream");
  });
  server.server().Get("/desktop/latest.json", [&](const httplib::Request&, httplib::Response& res) {
    int n = std::min(feeds.fetch_add(1), 1);
    res.set_content(json{{"version", n == 0 ? "1.0.0" : "1.0.1"},
                         {"url", server.url("/pkg/" + std::to_string(n))},
                         {"signature", base64(signatures[n])}}
                        .dump(),
                    "application/json");
  });
  server.start();

  auto u = updater(server.url("/desktop/latest.json"), "", /*inject_executable=*/false);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto update = u->check();
    ASSERT_TRUE(update && *update) << (update ? "no update" : update.error().message);
    auto installed = u->download_and_install(**update);
    ASSERT_TRUE(installed) << installed.error().message;
  }
}

}  // namespace

#include <atomic>
#include <optional>
#include <span>
#include <string>

#include "http_fetch.h"
#include "http_status.h"
#include "core/app_shared.h"
#include "install.h"
#include "minisign.h"
#include "platform/services/updater.h"
#include "release_feed.h"
#include "running_executable.h"
#include "updater_service.h"
#include "updater_settings.h"
#include "updater_testing.h"

namespace platform {
namespace {

using namespace updater;

constexpr std::string_view kNoReleaseJson = "Could not fetch a valid release JSON from the remote";

// One of kMaxConcurrentRequests places for a request in flight; empty when all are taken.
class RequestSlot {
 public:
  explicit RequestSlot(std::atomic<unsigned>& in_flight) : in_flight_(&in_flight) {
    unsigned n = in_flight.load();
    do {
      if (n >= kMaxConcurrentRequests) {
        in_flight_ = nullptr;
        return;
      }
    } while (!in_flight.compare_exchange_weak(n, n + 1));
  }
  ~RequestSlot() {
    if (in_flight_) in_flight_->fetch_sub(1);
  }
  RequestSlot(const RequestSlot&) = delete;
  RequestSlot& operator=(const RequestSlot&) = delete;
  explicit operator bool() const { return in_flight_ != nullptr; }

 private:
  std::atomic<unsigned>* in_flight_;
};

class UpdaterService final : public Updater {
 public:
  UpdaterService() = default;
  explicit UpdaterService(UpdaterTestOptions options) : options_(std::move(options)), for_testing_(true) {}

  Status initialize(App& app) override {
    app_ = app.shared();
    if (for_testing_) return {};
    const Json& plugins = app.context().config.plugins;
    if (plugins.is_object()) {
      if (auto it = plugins.find("updater"); it != plugins.end()) options_.settings = *it;
    }
    options_.current_version = app.context().product_info.version;
    return {};
  }

  Result<std::optional<Update>> check() override {
    auto settings = read_updater_settings(options_.settings);
    if (!settings) return std::unexpected(settings.error());

    RequestSlot slot(in_flight_);
    if (!slot) return fail(std::string(kTooManyRequests));
    std::optional<Error> last_error;
    for (const auto& endpoint : settings->endpoints) {
      auto response = http_get(feed_request(endpoint));
      if (!response) {
        last_error = response.error();
        continue;
      }
      if (response->status == 204) return std::nullopt;
      if (response->status < 200 || response->status > 299) continue;
      auto feed = parse_release_feed(response->body);
      if (!feed) {
        last_error = feed.error();
        continue;
      }
      return offer(std::move(*feed));
    }
    if (last_error) return std::unexpected(*last_error);
    return fail(std::string(kNoReleaseJson));
  }

  Status download_and_install(const Update& update) override {
    auto settings = read_updater_settings(options_.settings);
    if (!settings) return std::unexpected(settings.error());

    // The package is signed, so a plain-http mirror named by the feed cannot change what is installed.
    RequestSlot slot(in_flight_);
    if (!slot) return fail(std::string(kTooManyRequests));
    auto response = http_get(package_request(update.download_url));
    if (!response) return std::unexpected(response.error());
    if (response->status < 200 || response->status > 299) {
      auto reason = canonical_reason(response->status);
      return fail("Download request failed with status: " + std::to_string(response->status) + " " +
                  std::string(reason.value_or("<unknown status code>")));
    }

    auto key = decode_minisign_public_key(settings->pubkey);
    if (!key) return std::unexpected(key.error());
    auto signature = decode_minisign_signature(update.signature);
    if (!signature) return std::unexpected(signature.error());
    const auto& body = response->body;
    auto verified = verify_minisign(*key, *signature,
                                    std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    if (!verified) return verified;

    InstallRequest install;
    install.executable = options_.executable;
    if (install.executable.empty()) {
      auto current = running_executable_path();
      if (!current) return std::unexpected(current.error());
      install.executable = *current;
    }
    // An install that ends the process (Windows) restarts the program with its arguments and runs
    // the framework's clean-up first, as a restart does.
    if (auto shared = app_.lock()) {
      if (!shared->args.empty()) install.args.assign(shared->args.begin() + 1, shared->args.end());
      install.cleanup = [shared] {
        for (auto& entry : shared->services) entry.second->cleanup();
      };
    }
    return install_update(body, install);
  }

 private:
  HttpRequest request(const std::string& url, const char* accept) const {
    HttpRequest r;
    r.url = url;
    r.accept = accept;
    r.user_agent = "velvaro-updater/" + options_.current_version.to_string();
    if (!options_.ca_file.empty()) r.ca_file = options_.ca_file;
    r.connect_timeout = options_.connect_timeout;
    r.stall_timeout = options_.stall_timeout;
    return r;
  }
  HttpRequest feed_request(const std::string& url) const {
    HttpRequest r = request(url, "application/json");
    r.https_only = true;
    r.total_timeout = options_.feed_time_limit;
    r.max_body_bytes = kFeedMaxBytes;
    return r;
  }
  HttpRequest package_request(const std::string& url) const {
    HttpRequest r = request(url, "application/octet-stream");
    r.https_only = false;
    r.total_timeout = options_.package_time_limit;
    r.max_body_bytes = options_.package_max_bytes;
    return r;
  }

  Result<std::optional<Update>> offer(ReleaseFeed feed) const {
    if (!(feed.version > options_.current_version)) return std::nullopt;
    auto selected = select_package(feed, platform_keys());
    if (!selected) return std::unexpected(selected.error());
    Update update;
    update.current_version = options_.current_version;
    update.version = std::move(feed.version);
    update.notes = std::move(feed.notes);
    update.pub_date = std::move(feed.pub_date);
    update.target = std::move(selected->target);
    update.download_url = std::move(selected->package.url);
    update.signature = std::move(selected->package.signature);
    return update;
  }

  UpdaterTestOptions options_;
  bool for_testing_ = false;
  std::atomic<unsigned> in_flight_{0};
  std::weak_ptr<AppShared> app_;  // weak: the app owns this service
};

}  // namespace

std::unique_ptr<Updater> make_updater_service() { return std::make_unique<UpdaterService>(); }

namespace updater {
std::unique_ptr<Updater> create_updater_for_testing(UpdaterTestOptions options) {
  return std::make_unique<UpdaterService>(std::move(options));
}
}  // namespace updater

}  // namespace platform

// Notifications on Windows inside an application build: where toasts are unavailable (Wine has no
// toast manager) the tray balloon hook takes the notification; without a hook it fails quietly.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/app.h"
#include "platform/services/notification.h"
#include "platform_mock/mock.h"
#include "tray_balloon_windows.h"

using namespace platform;
using platform::services::TrayBalloon;

TEST(NotificationsWindows, FallBackToTheTrayBalloonAndFailQuietlyWithoutOne) {
  Builder builder;
  builder.add_service(Notifications::create());
  auto app = builder.build(platform_mock::test_context(), {"C:\\velvaro.exe"});
  ASSERT_TRUE(app);
  auto service = app->service<Notifications>();
  ASSERT_TRUE(service);

  EXPECT_FALSE(service->show({"Velvaro ist aktuell", std::nullopt, "Default"}));

  std::vector<TrayBalloon> shown;
  services::set_tray_balloon_hook([&](const TrayBalloon& balloon) {
    shown.push_back(balloon);
    return true;
  });
  EXPECT_TRUE(
      service->show({"Update installiert", "Die neue Version ist beim nächsten Start aktiv", "Default"}));
  EXPECT_TRUE(service->show({"", std::nullopt, std::nullopt}));
  services::set_tray_balloon_hook(nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Update installiert");
  EXPECT_EQ(shown[0].body, "Die neue Version ist beim nächsten Start aktiv");
  EXPECT_FALSE(shown[0].silent);
  EXPECT_EQ(shown[1].title, "");
  EXPECT_TRUE(shown[1].silent);

  services::set_tray_balloon_hook([](const TrayBalloon&) { return false; });  // no tray icon yet
  EXPECT_FALSE(service->show({"t", std::nullopt, "Default"}));
  services::set_tray_balloon_hook(nullptr);
}

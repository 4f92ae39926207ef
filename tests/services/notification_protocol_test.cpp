// Notifications against a stand-in server on the private session bus of dbus-run-session.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "notification_dbus_linux.h"
#include "notification_server.h"
#include "platform/services/notification.h"
#include "platform_mock/mock.h"

using namespace platform::services;
using services_test::NotificationServer;

TEST(NotificationProtocol, NotifyCarriesTitleBodyAndTheDefaultSound) {
  NotificationServer server;
  ASSERT_TRUE(server.owns_name());
  ASSERT_TRUE(send_notify(notify_call("Velvaro", "Download abgeschlossen", "Die Datei liegt in deinem Downloads-Ordner.", "Default")));
  ASSERT_TRUE(send_notify(notify_call("Velvaro", "Nur Titel", std::nullopt, "Default")));
  ASSERT_TRUE(send_notify(notify_call("Velvaro", "Still", "", std::nullopt)));
  auto records = server.wait_for(3);
  ASSERT_EQ(records.size(), 3u);

  EXPECT_EQ(records[0].app_name, "Velvaro");
  EXPECT_EQ(records[0].replaces_id, 0u);
  EXPECT_EQ(records[0].summary, "Download abgeschlossen");
  EXPECT_EQ(records[0].body, "Die Datei liegt in deinem Downloads-Ordner.");
  EXPECT_TRUE(records[0].actions.empty());
  EXPECT_EQ(records[0].expire_timeout, -1);
  EXPECT_EQ(records[0].string_hints, (std::map<std::string, std::string>{{"sound-name", "message-new-instant"}}));

  EXPECT_EQ(records[1].summary, "Nur Titel");
  EXPECT_EQ(records[1].body, "");
  EXPECT_EQ(records[2].body, "");
  EXPECT_TRUE(records[2].string_hints.empty());
}

TEST(NotificationProtocol, CallableFromAWorkerThread) {
  NotificationServer server;
  ASSERT_TRUE(server.owns_name());
  std::thread worker([] { EXPECT_TRUE(send_notify(notify_call("Velvaro", "Update installiert", "x", "Default"))); });
  worker.join();
  auto records = server.wait_for(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].summary, "Update installiert");
}

TEST(NotificationProtocol, WithoutAServerTheNotificationIsDroppedQuietly) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(send_notify(notify_call("Velvaro", "Niemand hört zu", std::nullopt, "Default")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(NotificationProtocol, TheServiceSendsUnderTheProductName) {
  NotificationServer server;
  ASSERT_TRUE(server.owns_name());
  auto context = platform_mock::test_context();
  context.product_info.name = "Velvaro";
  platform::Builder builder;
  builder.add_service(platform::Notifications::create());
  auto app = builder.build(std::move(context), {"/usr/bin/velvaro"});
  ASSERT_TRUE(app);
  ASSERT_TRUE(app->service<platform::Notifications>()->show({"Autostart", "Einstellung konnte nicht geändert werden.", "Default"}));
  auto records = server.wait_for(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].app_name, "Velvaro");
  EXPECT_EQ(records[0].body, "Einstellung konnte nicht geändert werden.");
  EXPECT_EQ(records[0].string_hints.at("sound-name"), "message-new-instant");
}

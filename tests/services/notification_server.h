// A stand-in notification server on the session bus, run on its own thread and connection, that
// records every Notify call.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace services_test {

struct NotifyRecord {
  std::string app_name;
  unsigned replaces_id = 0;
  std::string app_icon, summary, body;
  std::vector<std::string> actions;
  std::map<std::string, std::string> string_hints;
  int expire_timeout = 0;
};

class NotificationServer {
 public:
  NotificationServer();
  ~NotificationServer();
  bool owns_name() const { return owns_name_; }
  // Waits up to five seconds for `count` calls; returns what arrived.
  std::vector<NotifyRecord> wait_for(std::size_t count);

 private:
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  void run();

  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  bool owns_name_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  std::vector<NotifyRecord> records_;
};

}  // namespace services_test

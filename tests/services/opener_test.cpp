// The opener hands a URL to the handler that the desktop has registered for its scheme.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "opener_launch_linux.h"
#include "temp_home.h"

using namespace platform::services;
using services_test::read_text;
using services_test::write_text;

TEST(Opener, LaunchesTheDefaultHandlerWithTheUrl) {
  services_test::TempHome home;
  const auto out = home.root() / "opened.txt";
  write_text(home.data() / "applications" / "vx-test-handler.desktop",
             "[Desktop Entry]\nType=Application\nName=Test\nMimeType=x-scheme-handler/vxtest;\n"
             "Exec=/bin/sh -c \"printf %%s \\\\\"$1\\\\\" > " + out.string() + "\" sh %u\n");
  write_text(home.config() / "mimeapps.list",
             "[Default Applications]\nx-scheme-handler/vxtest=vx-test-handler.desktop\n");

  const std::string url = "vxtest://open/inbox?x=1&y=$HOME";
  ASSERT_TRUE(launch_default_for_uri(url));
  for (int i = 0; i < 200 && read_text(out).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(read_text(out), url);
}

TEST(Opener, RejectsWhatIsNoUrlOrHasNoHandler) {
  services_test::TempHome home;
  EXPECT_FALSE(launch_default_for_uri("not a url"));
  EXPECT_FALSE(launch_default_for_uri("/etc/passwd"));
  EXPECT_FALSE(launch_default_for_uri("vxnohandler://x"));
}

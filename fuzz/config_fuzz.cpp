// config.json on any bytes: the file read from disk and the decoded text agree (a file over the size
// bound is not read), and the settled server URL is DEFAULT_SERVER_URL or an http(s) URL without a
// trailing "/".
#include <fstream>
#include <optional>
#include <string>

#include "config.h"
#include "config_file.h"
#include "defaults.h"
#include "fuzz_check.h"
#include "temp_home.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const velvaro_fuzz::TempHome home;
  const std::string_view text = velvaro_fuzz::as_text(data, size);

  auto decoded = velvaro::decode_shell_config(text);
  std::optional<std::string> configured = decoded ? decoded->server_url : std::nullopt;
  if (size > velvaro::kConfigFileMaxBytes) configured.reset();  // a larger file is not read at all

  std::ofstream(home.root() / "config.json", std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
  FUZZ_CHECK(velvaro::read_server_url(home.root()) == configured);

  const std::string url = velvaro::settle_server_url(configured);
  if (url != velvaro::DEFAULT_SERVER_URL) {
    FUZZ_CHECK(url.starts_with("http://") || url.starts_with("https://"));
    FUZZ_CHECK(!url.ends_with('/'));
  }
  const std::string origin = velvaro::server_origin(url);
  FUZZ_CHECK(!origin.empty());
  return 0;
}

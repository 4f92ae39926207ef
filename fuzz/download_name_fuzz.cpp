// A download's URL on any bytes: the file name taken from it is a plain name, and the destination
// chosen for it never leaves the folder. The folder holds a few taken names so numbering runs too.
#include <fstream>
#include <string>

#include "downloads.h"
#include "fuzz_check.h"
#include "temp_home.h"

namespace {

const std::filesystem::path& folder() {
  static const velvaro_fuzz::TempHome home;
  static const std::filesystem::path dir = [] {
    auto d = home.root() / "Downloads";
    std::filesystem::create_directories(d);
    for (const char* taken : {"report.pdf", "report (1).pdf", "download", "archive.tar.gz", ".profile"})
      std::ofstream(d / taken) << "x";
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = velvaro_fuzz::as_text(data, size);
  (void)velvaro::windows_file_name(text);

  auto url = platform::Url::parse(text);
  if (!url) url = platform::Url::parse(text, "https://files.example/dir/");
  if (!url) return 0;
  const std::string name = velvaro::download_base_name(*url);
  FUZZ_CHECK(!name.empty() && name != "." && name != "..");
  FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\0') == std::string::npos);

  const auto destination = velvaro::choose_download_destination(folder(), name);
  // The name was taken by creating the file: give it back, so the folder stays as it was.
  if (destination.created) std::filesystem::remove(destination.path);
  FUZZ_CHECK(destination.path.parent_path() == folder());
  FUZZ_CHECK(destination.path.lexically_normal().parent_path() == folder().lexically_normal());
  return 0;
}

#include "atomic_file.h"
#include "unique_fd_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::services {
namespace {

Status write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& target, std::string_view content, mode_t mode) {
  const auto dir = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  Fd fd(mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return fail("cannot write " + target.string() + ": " + std::strerror(errno));
  auto discard = [&](std::string why) {
    ::unlink(temp.c_str());
    return fail("cannot write " + target.string() + ": " + why);
  };
  if (fchmod(fd.get(), mode) != 0) return discard(std::strerror(errno));
  if (auto written = write_all(fd.get(), content); !written) return discard(written.error().message);
  if (fsync(fd.get()) != 0) return discard(std::strerror(errno));
  if (::close(fd.release()) != 0) return discard(std::strerror(errno));
  if (std::rename(temp.c_str(), target.c_str()) != 0) return discard(std::strerror(errno));
  // The rename itself must reach the disk for the new content to survive a power loss.
  if (int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir_fd >= 0) {
    fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

Result<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail("cannot read " + path.string() + ": " + std::strerror(errno));
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > max_bytes) return fail(path.string() + " is too large");
  }
  return content;
}

}  // namespace platform::services

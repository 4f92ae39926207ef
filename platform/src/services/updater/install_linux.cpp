#include "install_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "update_package.h"

namespace platform::updater {
namespace {

std::unexpected<Error> os_error(std::string what, int err) {
  return fail(std::move(what) + ": " + std::strerror(err));
}

// The temporary folder and whatever is left in it go when the install ends, either way.
class TempDir {
 public:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

Status write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error("failed to write the update", errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Status install_package(std::string_view package, const std::filesystem::path& executable_path) {
  std::error_code ec;
  const std::filesystem::path executable = std::filesystem::absolute(executable_path, ec);
  if (ec) return fail("cannot resolve " + executable_path.string() + ": " + ec.message());
  struct stat target {};
  if (::stat(executable.c_str(), &target) != 0) return os_error("cannot read " + executable.string(), errno);

  auto binary = extract_executable(package, executable.filename().string());
  if (!binary) return std::unexpected(binary.error());

  // Beside the executable, so that rename() stays on one file system and is atomic.
  std::string pattern = (executable.parent_path() / ".velvaro-update-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return fail(std::string(kTempDirFailed));
  TempDir dir{std::filesystem::path(pattern)};

  auto staged = dir.path() / executable.filename();
  int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) return os_error("failed to write the update", errno);
  Status written = write_all(fd, *binary);
  if (written && ::fchmod(fd, target.st_mode & 07777) != 0) written = os_error("failed to set the update's mode", errno);
  if (written && ::fsync(fd) != 0) written = os_error("failed to write the update", errno);
  if (::close(fd) != 0 && written) written = os_error("failed to write the update", errno);
  if (!written) return written;

  if (::rename(staged.c_str(), executable.c_str()) != 0) {
    return os_error("failed to replace " + executable.string(), errno);
  }
  // Make the rename itself durable.
  int dir_fd = ::open(executable.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

Status install_update(std::string_view package, const InstallRequest& request) {
  return install_package(package, request.executable);
}

}  // namespace platform::updater

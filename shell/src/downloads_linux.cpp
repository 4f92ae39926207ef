#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "downloads.h"

namespace velvaro {

NewFile create_new_file(const std::filesystem::path& path) {
  // O_EXCL also refuses a symbolic link of that name, wherever it points.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? NewFile::Taken : NewFile::Failed;
  ::close(fd);
  return NewFile::Created;
}

}  // namespace velvaro

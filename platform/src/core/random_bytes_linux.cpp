#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "random_bytes.h"

namespace platform::detail {

void fill_random(std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
    if (n > 0)
      got += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      throw std::runtime_error("no random source");
  }
}

}  // namespace platform::detail

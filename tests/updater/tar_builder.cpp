#include "tar_builder.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace updater_test {

std::string tar_entry(std::string_view name, std::string_view data, char type, unsigned mode) {
  std::string header(512, '\0');
  std::memcpy(header.data(), name.data(), std::min<std::size_t>(name.size(), 100));
  std::snprintf(header.data() + 100, 8, "%07o", mode);
  std::snprintf(header.data() + 108, 8, "%07o", 0u);
  std::snprintf(header.data() + 116, 8, "%07o", 0u);
  std::snprintf(header.data() + 124, 12, "%011o", static_cast<unsigned>(type == '0' ? data.size() : 0));
  std::snprintf(header.data() + 136, 12, "%011o", 0u);
  header[156] = type;
  if (type == '2') std::memcpy(header.data() + 157, "/etc/passwd", 11);
  std::memcpy(header.data() + 257, "ustar", 6);
  std::memcpy(header.data() + 263, "00", 2);
  std::memset(header.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  std::snprintf(header.data() + 148, 8, "%06o", sum);
  if (type != '0') return header;
  std::string padded(data);
  padded.resize((data.size() + 511) / 512 * 512, '\0');
  return header + padded;
}

std::string tar_end() { return std::string(1024, '\0'); }

std::string gzip(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, data.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace updater_test

// Prints what the application context costs: assembling it once, serving the start page (decompressed
// on every request), and the access check of one page call.
#include <chrono>
#include <cstdio>
#include <string>

#include "defaults.h"
#include "generated_context.h"

namespace {

template <class F>
double microseconds_per_run(int runs, F&& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) work();
  const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / runs;
}

}  // namespace

int main() {
  std::size_t sink = 0;
  const double assemble = microseconds_per_run(200, [&] {
    sink += velvaro::generated_context(velvaro::make_asset_table()).access_table.allowed.size();
  });
  const auto context = velvaro::generated_context(velvaro::make_asset_table());
  const double page = microseconds_per_run(5000, [&] { sink += context.assets.get("/index.html")->size(); });
  const double miss = microseconds_per_run(200000, [&] { sink += context.assets.get("/missing").has_value(); });

  const std::string server(velvaro::DEFAULT_SERVER_URL);
  const platform::CallerOrigin remote{false, server + "/app?x=1#y"};
  const platform::CallerOrigin local{true, "index.html"};
  const double admitted = microseconds_per_run(100000, [&] {
    sink += context.access_table.check("desktop_set_badge", "main", "main", remote).has_value();
  });
  const double refused_local = microseconds_per_run(100000, [&] {
    sink += context.access_table.check("desktop_set_badge", "main", "main", local).has_value();
  });
  const double refused_name = microseconds_per_run(100000, [&] {
    sink += context.access_table.check("plugin:window|maximize", "main", "main", remote).has_value();
  });

  std::printf("context assembly:                    %8.1f us\n", assemble);
  std::printf("start page request (decompress %zu B): %8.2f us\n", context.assets.get("/index.html")->size(), page);
  std::printf("asset miss:                          %8.3f us\n", miss);
  std::printf("access check, admitted:              %8.3f us\n", admitted);
  std::printf("access check, local page refused:    %8.3f us\n", refused_local);
  std::printf("access check, unknown name refused:  %8.3f us\n", refused_name);
  return sink == 0 ? 1 : 0;
}

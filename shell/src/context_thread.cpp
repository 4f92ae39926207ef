#include "context_thread.h"

#include <cstdio>
#include <exception>

#include "platform/fatal.h"

namespace velvaro::detail {
namespace {

void report(const char* what) { std::fprintf(stderr, "%s\n", what); }

}  // namespace

void run_job(ThreadJob& job) noexcept {
  try {
    job.work();
  } catch (const platform::TaskAborted& e) {
    report(e.message.c_str());
    job.failed = true;
  } catch (const std::exception& e) {
    report(e.what());
    job.failed = true;
  } catch (...) {
    report("unknown error");
    job.failed = true;
  }
}

}  // namespace velvaro::detail

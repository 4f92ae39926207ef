#include <pthread.h>

#include <cstring>
#include <memory>

#include "context_thread.h"

namespace velvaro {
namespace {

void* thread_main(void* arg) noexcept {
  auto* job = static_cast<detail::ThreadJob*>(arg);
  // Linux limits thread names to 15 bytes; a longer one is cut rather than refused.
  std::string name = job->name.substr(0, 15);
  pthread_setname_np(pthread_self(), name.c_str());
  detail::run_job(*job);
  return nullptr;
}

}  // namespace

platform::Result<ThreadOutcome> run_on_thread(std::function<void()> work, std::size_t stack_size,
                                              const std::string& name) {
  auto job = std::make_unique<detail::ThreadJob>(detail::ThreadJob{std::move(work), name, false});
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr); err != 0) return platform::fail(std::strerror(err));
  int err = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread{};
  if (err == 0) err = pthread_create(&thread, &attr, thread_main, job.get());
  pthread_attr_destroy(&attr);
  if (err != 0) return platform::fail(std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")");
  pthread_join(thread, nullptr);
  return job->failed ? ThreadOutcome::Failed : ThreadOutcome::Finished;
}

}  // namespace velvaro

#include <windows.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "context_thread.h"
#include "platform/fatal.h"

namespace velvaro {
namespace {

struct ThreadJob {
  std::function<void()> work;
  bool failed = false;
};

void report(const char* what) { std::fprintf(stderr, "%s\n", what); }

// Thread names came with Windows 10 1607; older systems run the thread unnamed.
void name_thread(HANDLE thread, const std::string& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto set = kernel ? reinterpret_cast<SetDescription>(
                          reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
                    : nullptr;
  if (!set) return;
  int size = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
  set(thread, wide.c_str());
}

DWORD WINAPI thread_main(LPVOID arg) noexcept {
  auto* job = static_cast<ThreadJob*>(arg);
  try {
    job->work();
  } catch (const platform::TaskAborted& e) {
    report(e.message.c_str());
    job->failed = true;
  } catch (const std::exception& e) {
    report(e.what());
    job->failed = true;
  } catch (...) {
    report("unknown error");
    job->failed = true;
  }
  return 0;
}

}  // namespace

platform::Result<ThreadOutcome> run_on_thread(std::function<void()> work, std::size_t stack_size,
                                              const std::string& name) {
  auto job = std::make_unique<ThreadJob>(ThreadJob{std::move(work), false});
  // The size is reserved, not committed: the stack grows into it as on Linux.
  HANDLE thread = CreateThread(nullptr, stack_size, thread_main, job.get(), STACK_SIZE_PARAM_IS_A_RESERVATION,
                               nullptr);
  if (thread == nullptr) {
    DWORD err = GetLastError();
    return platform::fail("cannot create a thread (os error " + std::to_string(err) + ")");
  }
  name_thread(thread, name);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return job->failed ? ThreadOutcome::Failed : ThreadOutcome::Finished;
}

}  // namespace velvaro

#include <windows.h>

#include <memory>

#include "context_thread.h"

namespace velvaro {
namespace {

// Thread names came with Windows 10 1607; older systems run the thread unnamed.
void name_this_thread(const std::string& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto set = kernel ? reinterpret_cast<SetDescription>(
                          reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
                    : nullptr;
  if (!set) return;
  int size = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
  set(GetCurrentThread(), wide.c_str());
}

DWORD WINAPI thread_main(LPVOID arg) noexcept {
  auto* job = static_cast<detail::ThreadJob*>(arg);
  // Named from inside, as on Linux: named from outside after CreateThread, the work could already
  // be running (and asking for its name) before the name is set.
  name_this_thread(job->name);
  detail::run_job(*job);
  return 0;
}

}  // namespace

platform::Result<ThreadOutcome> run_on_thread(std::function<void()> work, std::size_t stack_size,
                                              const std::string& name) {
  auto job = std::make_unique<detail::ThreadJob>(detail::ThreadJob{std::move(work), name, false});
  // The size is reserved, not committed: the stack grows into it as on Linux.
  HANDLE thread = CreateThread(nullptr, stack_size, thread_main, job.get(), STACK_SIZE_PARAM_IS_A_RESERVATION,
                               nullptr);
  if (thread == nullptr) {
    DWORD err = GetLastError();
    return platform::fail("cannot create a thread (os error " + std::to_string(err) + ")");
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return job->failed ? ThreadOutcome::Failed : ThreadOutcome::Finished;
}

}  // namespace velvaro

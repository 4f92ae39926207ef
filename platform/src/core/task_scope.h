// Marks the current thread as running async-task code, so platform::fatal ends only the task.
#pragma once

namespace platform::detail {

bool in_async_task();

// Scoped: the mock runtime marks each resumption; worker threads mark themselves for good.
class TaskScope {
 public:
  TaskScope();
  ~TaskScope();
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

 private:
  bool previous_;
};

// The framework's clean-up before a fatal end (services' cleanup()); set when an app is built.
void set_fatal_cleanup(void (*cleanup)());

}  // namespace platform::detail

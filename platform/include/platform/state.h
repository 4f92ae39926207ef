// Guarded cells: a value behind a mutex whose lock becomes poisoned when a holder leaves by an
// exception. Taking a poisoned lock is a fatal error (platform::fatal). Never hold two at once.
#pragma once

#include <exception>
#include <mutex>
#include <utility>

#include "platform/fatal.h"

namespace platform {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  class Lock {
   public:
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() {
      if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
      owner_->mutex_.unlock();
    }

   private:
    friend class Guarded;
    explicit Lock(Guarded* owner) : owner_(owner), exceptions_(std::uncaught_exceptions()) {}
    Guarded* owner_;
    int exceptions_;
  };

  // Takes the lock; a poisoned lock is fatal ("poisoned lock: another task failed inside").
  Lock lock() {
    mutex_.lock();
    if (poisoned_) {
      mutex_.unlock();
      fatal("poisoned lock: another task failed inside");
    }
    return Lock(this);
  }

  bool is_poisoned() const { return poisoned_; }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace platform

// Small COM helpers: an owning interface pointer, a callback object made from a lambda, and the
// string conversions every COM call needs.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <string_view>
#include <utility>

namespace platform::win32 {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  // Takes a reference the caller already holds.
  static ComPtr adopt(T* p) {
    ComPtr c;
    c.ptr_ = p;
    return c;
  }
  // Adds a reference of its own.
  static ComPtr retain(T* p) {
    if (p) p->AddRef();
    return adopt(p);
  }
  void reset() {
    if (ptr_) std::exchange(ptr_, nullptr)->Release();
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // For out-parameters: releases what is held first.
  T** put() {
    reset();
    return &ptr_;
  }

 private:
  T* ptr_ = nullptr;
};

// A COM object implementing the handler `Interface` (IUnknown + Invoke(A, B)) that calls `fn`;
// answers for IUnknown and `iid`.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Interface, typename A, typename B, typename Fn>
ComPtr<Interface> make_callback(const IID& iid, Fn fn) {
  struct Impl final : Interface {
    Impl(const IID& i, Fn f) : iid(i), fn(std::move(f)) {}
    virtual ~Impl() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
      if (!out) return E_POINTER;
      if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid)) {
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
      }
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
      ULONG left = --refs;
      if (left == 0) delete this;
      return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(A a, B b) override {
      try {
        return fn(a, b);
      } catch (...) {
        return E_FAIL;
      }
    }
    IID iid;
    Fn fn;
    std::atomic<ULONG> refs{1};
  };
  return ComPtr<Interface>::adopt(new Impl(iid, std::move(fn)));
}
#pragma GCC diagnostic pop

// A string the callee allocated with CoTaskMemAlloc.
class CoString {
 public:
  CoString() = default;
  ~CoString() { CoTaskMemFree(p_); }
  CoString(const CoString&) = delete;
  CoString& operator=(const CoString&) = delete;
  LPWSTR* put() {
    CoTaskMemFree(std::exchange(p_, nullptr));
    return &p_;
  }
  const wchar_t* get() const { return p_; }

 private:
  LPWSTR p_ = nullptr;
};

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
inline std::string narrow(const wchar_t* utf16) { return utf16 ? narrow(std::wstring_view(utf16)) : std::string(); }

// A copy made with CoTaskMemAlloc, for out-parameters the caller frees.
LPWSTR co_string(std::wstring_view text);

}  // namespace platform::win32

// Owning holders for the GLib/GIO pointers the services use, so that no early return leaks one.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

namespace platform::services {

struct GObjectUnref {
  void operator()(gpointer p) const { if (p) g_object_unref(p); }
};
struct GErrorFree {
  void operator()(GError* e) const { if (e) g_error_free(e); }
};
struct GKeyFileFree {
  void operator()(GKeyFile* k) const { if (k) g_key_file_unref(k); }
};
struct GFreeChars {
  void operator()(gchar* s) const { g_free(s); }
};
struct GStrvFree {
  void operator()(gchar** v) const { g_strfreev(v); }
};
struct GVariantUnref {
  void operator()(GVariant* v) const { if (v) g_variant_unref(v); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileFree>;
using GCharsPtr = std::unique_ptr<gchar, GFreeChars>;
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Out-parameter adapter: `g_call(..., GErrorOut(error))`.
class GErrorOut {
 public:
  explicit GErrorOut(GErrorPtr& target) : target_(target) {}
  ~GErrorOut() { target_.reset(raw_); }
  GErrorOut(const GErrorOut&) = delete;
  GErrorOut& operator=(const GErrorOut&) = delete;
  operator GError**() { return &raw_; }

 private:
  GErrorPtr& target_;
  GError* raw_ = nullptr;
};

inline std::string error_text(const GErrorPtr& error) {
  return error && error->message ? std::string(error->message) : std::string("unknown error");
}

}  // namespace platform::services
